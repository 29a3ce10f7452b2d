#include "prompters/rpg/record.h"

namespace prompters::rpg {

void setDefaults(RpgRecord* r) {
  r->pgmNameSelector = 2;  // *SRCMBR
  r->pgmName[0] = 0;
  r->pgmLibrarySelector = 0;  // *SRCLIB
  r->pgmLibrary[0] = 0;
  r->textSelector = 0;
  r->text[0] = 0;
  r->reserved82 = 2;
  r->genlvlFlag = 0;
  r->genlvlValue = 0;
  r->replace = 2;
  r->debugChoice[0] = 1;
  for (int16_t& g : r->genopt) g = 2;
  r->indentSelector = 0;
  r->indent[0] = 0;
  r->prtfileSelector = 0;
  r->prtfile[0] = 0;
  r->prtfileLibrarySelector = 0;
  r->prtfileLibrary[0] = 0;
  for (int16_t& o : r->option) o = 2;
  r->tgtrlsSelector = 0;
  r->tgtrls[0] = 0;
  r->autSelector = 0;
  r->aut[0] = 0;
  r->srtseqSelector = 0;
  r->srtseq[0] = 0;
  r->srtseqLibrarySelector = kTypedText;
  r->srtseqLibrary[0] = 0;
  r->langidSelector = 0;
  r->saaflag = 2;
  r->igndecerr = 2;
  r->alwnull = 2;
  r->usrprfSelector = 0;
}

}  // namespace prompters::rpg
