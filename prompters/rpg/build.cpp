// The RPG compile prompter's command template: CRTRPGPGM of the member "&M" of "&L/&F".
#include <charconv>

#include "prompters/clauses.h"
#include "prompters/rpg/prompter.h"

namespace prompters::rpg {

namespace {
char templateBuffer[kTemplateBufferSize];

void build(TemplateWriter& w, const RpgRecord& r) {
  // *SRCLIB (library index 0) is "&L", *SRCMBR (name index 2) is "&M".
  putQualifiedClause(w, " PGM(", r.pgmLibrarySelector, r.pgmLibrary, programLibraryValues,
                     r.pgmNameSelector, r.pgmName, programNameValues, 0, 2);

  w.put(" SRCFILE(&L/&F) SRCMBR(&M)");

  if (r.genlvlFlag != 0) {
    char number[16];
    auto end = std::to_chars(number, number + sizeof number, r.genlvlValue).ptr;
    w.put(" GENLVL(");
    w.put({number, static_cast<std::size_t>(end - number)});
    w.put(") ");
  }

  putQuotedOrValueClause(w, " TEXT(", r.textSelector, r.text, textValues, ") ");

  w.put(" OPTION(");
  putChoices(w, r.option, optionTables);
  // The first debug choice set decides; the first two both mean *SRCDBG.
  if (r.debugChoice[0] != 0 || r.debugChoice[1] != 0)
    w.put("*SRCDBG");
  else if (r.debugChoice[2] != 0)
    w.put("*LSTDBG");
  else
    w.put("*NOSRCDBG *NOLSTDBG");
  w.put(" ");
  w.put(") ");

  putQuotedOrValueClause(w, " INDENT(", r.indentSelector, r.indent, indentValues, ")");
  putChoicesClause(w, " GENOPT(", r.genopt, genoptTables);

  if (r.cvtoptSelector != 2) {
    w.put(" CVTOPT(");
    if (r.cvtoptSelector == 0 ||
        (r.cvtoptDateTime == 0 && r.cvtoptGraphic == 0 && r.cvtoptVariableLength == 0)) {
      w.put("*NONE) ");
    } else {
      putValue(w, r.cvtoptDateTime, dateTimeConversionValues);
      w.put(" ");
      putValue(w, r.cvtoptGraphic, graphicConversionValues);
      w.put(" ");
      putValue(w, r.cvtoptVariableLength, variableLengthConversionValues);
      w.put(") ");
    }
  }

  putQualifiedClause(w, " SRTSEQ(", r.srtseqLibrarySelector, r.srtseqLibrary,
                     sortSequenceLibraryValues, r.srtseqSelector, r.srtseq, sortSequenceValues);
  // The print file library *NONE (index 0) is written "&L".
  putQualifiedClause(w, " PRTFILE(", r.prtfileLibrarySelector, r.prtfileLibrary,
                     printFileLibraryValues, r.prtfileSelector, r.prtfile, printFileValues);

  putValueClause(w, " LANGID(", r.langidSelector, 0, languageIdValues, ") ");
  putValueClause(w, " REPLACE(", r.replace, 2, replaceValues, ") ");
  putValueOrTextClause(w, " AUT(", r.autSelector, r.aut, authorityValues, ")");
  if (r.tgtrlsSelector != 0) {
    w.put(" TGTRLS(");
    if (r.tgtrlsSelector == kTypedText || r.tgtrlsSelector == kTypedRelease)
      w.put(fieldText(r.tgtrls));
    else
      putValue(w, r.tgtrlsSelector, targetReleaseValues);
    w.put(")");
  }
  putValueClause(w, " SAAFLAG(", r.saaflag, 2, saaFlaggingValues, ")");
  putValueClause(w, " IGNDECERR(", r.igndecerr, 2, ignoreDecimalErrorValues, ")");
  putValueClause(w, " ALWNULL(", r.alwnull, 2, allowNullValues, ")");
  putValueClause(w, " USRPRF(", r.usrprfSelector, 0, userProfileValues, ")");
}
}  // namespace

int32_t buildCommand(RpgState* state, const std::string& /*settingsRecord*/,
                     std::string& commandTemplate, uint32_t /*flagWord*/) {
  TemplateWriter w(templateBuffer);
  build(w, state->working);
  return w.finish(commandTemplate);
}

}  // namespace prompters::rpg
