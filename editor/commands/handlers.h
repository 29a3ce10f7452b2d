#pragma once
// The command handlers of `comtab`. Each takes the view (none where the table allows it) and its
// own copy of the parameter text and returns the command's result.
//
// Handlers that are still stand-ins live in standins.cpp: each reports message 990 and returns -1;
// so do the stand-ins of the commands a layer above installs, until it does (the file commands,
// PRINT and UNLINK answer -10 instead).
#include "quiledit/records.h"

extern "C" {
// Says that the command `word` is not available yet (message 990, shown as the command's own
// failure) and answers -1: the one report of every stand-in.
int lexnotavailable(DocView* view, const char* word);

// ---- built here: the interpreter entries and the small commands ----------------------------
int qlqlc(DocView* view, const char* line);
int qlqli(DocView* view, const char* line);
int qlqlr(DocView* view, const char* line);
int qlqln(DocView* view, const char* line);
int qlquil(DocView* view, const char* line);
int qlinser(DocView* view, char* parameters);
int qlsaveset(DocView* view, char* parameters);
int qltrigg(DocView* view, char* parameters);
int qlsubstitute(DocView* view, char* parameters);
int qlmult(DocView* view, char* parameters);
int qlmsg(DocView* view, char* parameters);
int qlalarm(DocView* view, char* parameters);
int qlexit(DocView* view, char* parameters);
int qldialog(DocView* view, char* parameters);
int qlpopup(DocView* view, char* parameters);
int qlsetoldlines(DocView* view, char* parameters);
int qlhelp(DocView* view, char* parameters);

// ---- SET and QUERY (setquery/) -------------------------------------------------------------
int qlset(DocView* view, char* parameters);
int qlquery(DocView* view, char* parameters);

// ---- macros (stand-ins in standins.cpp) ------------------------------------------------------
int qlrex(DocView* view, char* parameters);
int qlmacrodrop(DocView* view, char* parameters);
int qlmacroload(DocView* view, char* parameters);

// ---- navigation, keys and the keystroke recorder (navigation.cpp, keys.cpp, primitive.cpp,
// record.cpp) -------------------------------------------------------------------------------
int qlbegin(DocView* view, char* parameters);
int qlbotto(DocView* view, char* parameters);
int qlend(DocView* view, char* parameters);
int qlfocus(DocView* view, char* parameters);
int qlnext(DocView* view, char* parameters);
int qlprev(DocView* view, char* parameters);
int qlscroll(DocView* view, char* parameters);
int qlsshow(DocView* view, char* parameters);
int qltop(DocView* view, char* parameters);
int qlprimitive(DocView* view, char* parameters);
int qlkeyread(DocView* view, char* parameters);
int qllineread(DocView* view, char* parameters);
int qlrecord(DocView* view, char* parameters);
int qlqquit(DocView* view, char* parameters);

// ---- the other commands: built in their own files, or stand-ins in standins.cpp --------------
int qladd(DocView*, char*);
int qlall(DocView*, char*);
int qlblock(DocView*, char*);
int qlchange(DocView*, char*);
int qlcheck(DocView*, char*);
int qlclip(DocView*, char*);          // the block and the system clipboard (clip.cpp)
int qlcompare(DocView*, char*);
int qldelete(DocView*, char*);
int qldump(DocView*, char*);
int qldup(DocView*, char*);
int qlextract(DocView*, char*);
int qlfile(DocView*, char*);
int qlfind(DocView*, char*);
int qlgml(DocView*, char*);
int qlgodoc(DocView*, char*);
int qlgoring(DocView*, char*);
int qlgoview(DocView*, char*);
int qlloadfonts(DocView*, char*);     // the editor window's font loading
int qllock(DocView*, char*);
int qlmark(DocView*, char*);
int qlopenclose(DocView*, char*);
int qlprefixprocess(DocView*, char*);
int qlprefixrenumber(DocView*, char*);
int qlpreserve(DocView*, char*);
int qlquit(DocView*, char*);
int qlquitview(DocView*, char*);
int qlrepeat(DocView*, char*);
int qlreset(DocView*, char*);
int qlrestore(DocView*, char*);
int qlsort(DocView*, char*);
int qlsplitjoin(DocView*, char*);
int qlstart(DocView*, char*);
int qlstop(DocView*, char*);
int qlsubmit(DocView*, char*);
int qlundo(DocView*, char*);
int dbcssim(DocView*, char*);         // the double-byte simulation of the text utilities

// The end of a document by QUIT: a changed one is offered to be saved, PROFEXIT.QL runs, then
// QQUIT; 1 when the user kept the document.
int lexquitprompt(DocView* view);
// Ends one view of a document (QUITVIEW QUIT, renumbering the views after it), or the document
// with QUIT when it is the only view.
int lexquitview(DocView* view);
// Frees one of several views of a document: out of its document and ring, its records freed.
int lexfreeview(DocView* view);
}

// The stand-ins of the commands built above the command language, until their layer installs
// its rows (standins.cpp): the parsers answer "not available", the others -10.
int standinprc(DocView* view, char* parameters);
int standinprgml(DocView* view, char* parameters);
int standinprql(DocView* view, char* parameters);
int standinprrexx(DocView* view, char* parameters);
int standinabove(DocView* view, char* parameters);
