// The RPG compile prompter's command template: CRTRPGPGM of the member "&M" of "&L/&F".
#include <charconv>

#include "prompters/clauses.h"
#include "prompters/rpg/prompter.h"

namespace prompters::rpg {

namespace {
char templateBuffer[kTemplateBufferSize];

void build(TemplateWriter& w, const RpgRecord& r) {
  if (r.pgmNameSelector != 0) {
    w.put(" PGM(");
    // *SRCLIB (library index 0) is "&L", *SRCMBR (name index 2) is "&M".
    putQualifiedName(w, r.pgmLibrarySelector, r.pgmLibrary, programLibraryValues,
                     r.pgmNameSelector, r.pgmName, programNameValues, 0, 2);
    w.put(") ");
  }

  w.put(" SRCFILE(&L/&F) SRCMBR(&M)");

  if (r.genlvlFlag != 0) {
    char number[16];
    auto end = std::to_chars(number, number + sizeof number, r.genlvlValue).ptr;
    w.put(" GENLVL(");
    w.put({number, static_cast<std::size_t>(end - number)});
    w.put(") ");
  }

  if (r.textSelector != 0) {
    w.put(" TEXT(");
    if (r.textSelector == kTypedText)
      putQuoted(w, r.text);
    else
      putValue(w, r.textSelector, textValues);
    w.put(") ");
  }

  w.put(" OPTION(");
  for (std::size_t i = 0; i < 5; ++i) {
    if (r.option[i] == 2) continue;
    putValue(w, r.option[i], optionTables[i]);
    w.put(" ");
  }
  // The first debug choice set decides; the first two both mean *SRCDBG.
  if (r.debugChoice[0] != 0 || r.debugChoice[1] != 0)
    w.put("*SRCDBG");
  else if (r.debugChoice[2] != 0)
    w.put("*LSTDBG");
  else
    w.put("*NOSRCDBG *NOLSTDBG");
  w.put(" ");
  w.put(") ");

  if (r.indentSelector != 0) {
    w.put(" INDENT(");
    if (r.indentSelector == kTypedText)
      putQuoted(w, r.indent);
    else
      putValue(w, r.indentSelector, indentValues);
    w.put(")");
  }

  bool anyGenopt = false;
  for (int16_t g : r.genopt) anyGenopt = anyGenopt || g != 2;
  if (anyGenopt) {
    w.put(" GENOPT(");
    for (std::size_t i = 0; i < 5; ++i) {
      if (r.genopt[i] == 2) continue;
      putValue(w, r.genopt[i], genoptTables[i]);
      w.put(" ");
    }
    w.put(")");
  }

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

  if (r.srtseqSelector != 0) {
    w.put(" SRTSEQ(");
    putQualifiedName(w, r.srtseqLibrarySelector, r.srtseqLibrary, sortSequenceLibraryValues,
                     r.srtseqSelector, r.srtseq, sortSequenceValues);
    w.put(") ");
  }

  if (r.prtfileSelector != 0) {
    w.put(" PRTFILE(");
    // The print file library *NONE (index 0) is written "&L".
    putQualifiedName(w, r.prtfileLibrarySelector, r.prtfileLibrary, printFileLibraryValues,
                     r.prtfileSelector, r.prtfile, printFileValues);
    w.put(") ");
  }

  if (r.langidSelector != 0) {
    w.put(" LANGID(");
    putValue(w, r.langidSelector, languageIdValues);
    w.put(") ");
  }
  if (r.replace != 2) {
    w.put(" REPLACE(");
    putValue(w, r.replace, replaceValues);
    w.put(") ");
  }
  if (r.autSelector != 0) {
    w.put(" AUT(");
    putValueOrText(w, r.autSelector, r.aut, authorityValues);
    w.put(")");
  }
  if (r.tgtrlsSelector != 0) {
    w.put(" TGTRLS(");
    if (r.tgtrlsSelector == kTypedText || r.tgtrlsSelector == kTypedRelease)
      w.put(fieldText(r.tgtrls));
    else
      putValue(w, r.tgtrlsSelector, targetReleaseValues);
    w.put(")");
  }
  if (r.saaflag != 2) {
    w.put(" SAAFLAG(");
    putValue(w, r.saaflag, saaFlaggingValues);
    w.put(")");
  }
  if (r.igndecerr != 2) {
    w.put(" IGNDECERR(");
    putValue(w, r.igndecerr, ignoreDecimalErrorValues);
    w.put(")");
  }
  if (r.alwnull != 2) {
    w.put(" ALWNULL(");
    putValue(w, r.alwnull, allowNullValues);
    w.put(")");
  }
  if (r.usrprfSelector != 0) {
    w.put(" USRPRF(");
    putValue(w, r.usrprfSelector, userProfileValues);
    w.put(")");
  }
}
}  // namespace

int32_t buildCommand(RpgState* state, const std::string& /*settingsRecord*/,
                     std::string& commandTemplate, uint32_t /*flagWord*/) {
  TemplateWriter w(templateBuffer);
  build(w, state->working);
  return w.finish(commandTemplate);
}

}  // namespace prompters::rpg
