# Sourced by the package tests: sets deb to the package of version $version that deb_build made
# in $out, named as the README names it, or skips with deb_build's reason.
if [ -f "$out/skipped" ]; then
  cat "$out/skipped"
  exit 77
fi
deb="$out/harbelin_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || { echo "no $deb; deb_build made:"; ls "$out"; exit 1; }
