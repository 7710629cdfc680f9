/*
 * Ties four keys and their menu places to the message tools; the two menus are handlers
 * themselves, while each picker is wrapped so that its result goes out on the serial line.
 */
#include "messages/message_commands.h"

#include "messages/message_card.h"
#include "messages/pickers.h"
#include "messages/quotes.h"
#include "serial/com.h"
#include "session/key_table.h"

namespace harbelin {

void RegisterMessageCommands() {
  RegisterKeyCommand(scan::kAltQ, QuoteMenu, {MenuPane::kScreen, 3, "Quotes", 'Q'});
  RegisterKeyCommand(scan::kAltF, MessageCardMenu, {MenuPane::kOther, 3, "Vosslett", 'V'});
  RegisterKeyCommand(scan::kF2, [] { com_tx_string(AnsiCodePicker()); },
                     {MenuPane::kOther, 4, "ANSI Codes", 'A'});
  RegisterKeyCommand(scan::kF3, [] { com_tx(ForeignLetterPicker()); },
                     {MenuPane::kOther, 5, "Foreign letters", 'F'});
}

}  // namespace harbelin
