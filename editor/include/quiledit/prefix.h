#pragma once
// The prefix area: signatures of prefix entries, the document's prefix command table and the
// renumbering of prefix numbers.
#include "quiledit/records.h"

// The entries of a document's prefix command table (a name and the command line it runs) are
// SET ACTIONPREFIX.'s records (commands/setquery/setquery.h).
constexpr int PREFIX_CHAINS = 97;

extern "C" {
// The signature of a prefix entry: leading blanks dropped, each run of digits one "9", blanks
// after each copied character dropped, at most 20 characters, upper case. `buffer` holds 21.
char* prefixsignature(const char* text, char* buffer);
// The link that holds the table's entry with this signature, or the empty link at the end of
// its chain (where a new entry goes). `table` has PREFIX_CHAINS chains.
PrefixCommandChain** prefixcommandslot(PrefixCommandChain** table, const char* signature);
// 0; -2 the prefix area holds no numbers; -1 the numbers do not fit.
int lexPrefixRenumber(Document* document, long start, long step);
int qlprefixprocess(DocView* view, char* parameters);
int qlprefixrenumber(DocView* view, char* parameters);
}

// The command line of the table's entry for a signature, or none. Looked up over every chain,
// so that it finds entries whichever chain they were put in.
const char* prefixcommandfor(PrefixCommandChain** table, const char* signature);
