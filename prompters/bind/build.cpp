// The bind prompter's command template: CRTPGM or CRTSRVPGM with the object named by "&L/&F".
#include "prompters/clauses.h"
#include "prompters/bind/prompter.h"

namespace prompters::bind {

namespace {
char templateBuffer[kTemplateBufferSize];

void build(TemplateWriter& w, const BindRecord& r, bool program) {
  w.put(program ? " PGM(&L/&F)" : " SRVPGM(&L/&F)");

  if (r.moduleSelector != 0) {
    w.put(" MODULE(");
    if (r.moduleSelector == 1) {
      w.put(program ? "*PGM) " : "*SRVPGM) ");
    } else {
      putList(w, r.module, true);
      w.put(")");
    }
  }

  if (program && r.entmodNameSelector != 0) {
    w.put(" ENTMOD(");
    putQualifiedName(w, r.entmodLibrarySelector, r.entmodLibrary, entmodLibraryValues,
                     r.entmodNameSelector, r.entmodName, entmodNameValues);
    w.put(") ");
  }

  if (!program) {
    if (r.exportValue != 0) {
      w.put(" EXPORT(");
      putValue(w, r.exportValue, exportValues);
      w.put(") ");
    }
    if (r.srcfileNameSelector != 0) {
      w.put(" SRCFILE(");
      putQualifiedName(w, r.srcfileLibrarySelector, r.srcfileLibrary, srcfileLibraryValues,
                       r.srcfileNameSelector, r.srcfileName, srcfileNameValues);
      w.put(") ");
    }
    if (r.srcmbrSelector != 0) {
      w.put(" SRCMBR(");
      putValueOrText(w, r.srcmbrSelector, r.srcmbr, srcmbrValues);
      w.put(") ");
    }
  }

  if (r.bndsrvpgmSelector != 0) {
    w.put(" BNDSRVPGM(");
    if (r.bndsrvpgmSelector == 1) {
      w.put("*NONE) ");
    } else {
      putList(w, r.bndsrvpgm, false);
      w.put(")");
    }
  }

  if (r.bnddirSelector != 0) {
    w.put(" BNDDIR(");
    if (r.bnddirSelector == 1) {
      w.put("*NONE) ");
    } else {
      putList(w, r.bnddir, false);
      w.put(")");
    }
  }

  if (r.actgrpSelector != 0) {
    w.put(" ACTGRP(");
    if (program)
      putValueOrText(w, r.actgrpSelector, r.actgrp, actgrpProgramValues);
    else
      putValueOrText(w, r.actgrpSelector, r.actgrp, actgrpServiceProgramValues);
    w.put(")");
  }

  bool anyOption = false;
  for (int16_t o : r.option) anyOption = anyOption || o != 2;
  if (anyOption) {
    w.put(" OPTION(");
    for (std::size_t i = 0; i < 5; ++i) {
      if (r.option[i] == 2) continue;
      putValue(w, r.option[i], optionValues[i]);
      w.put(" ");
    }
    w.put(")");
  }

  if (r.detail != 0) {
    w.put(" DETAIL(");
    putValue(w, r.detail, detailValues);
    w.put(") ");
  }
  if (r.alwupd != 2) {
    w.put(" ALWUPD(");
    putValue(w, r.alwupd, alwupdValues);
    w.put(") ");
  }
  if (r.usrprf != 0) {
    w.put(" USRPRF(");
    putValue(w, r.usrprf, usrprfValues);
    w.put(") ");
  }
  if (r.replace != 2) {
    w.put(" REPLACE(");
    putValue(w, r.replace, replaceValues);
    w.put(") ");
  }
  if (r.autSelector != 0) {
    w.put(" AUT(");
    putValueOrText(w, r.autSelector, r.aut, autValues);
    w.put(")");
  }
  if (r.tgtrlsSelector != 0) {
    w.put(" TGTRLS(");
    putValueOrText(w, r.tgtrlsSelector, r.tgtrls, tgtrlsValues);
    w.put(")");
  }
  if (r.textSelector != 0) {
    w.put(" TEXT(");
    if (r.textSelector == kTypedText)
      putQuoted(w, r.text);
    else
      putValue(w, r.textSelector, textValues);
    w.put(") ");
  }
  if (r.alwrinz != 2) {
    w.put(" ALWRINZ(");
    putValue(w, r.alwrinz, alwrinzValues);
    w.put(") ");
  }
}
}  // namespace

int32_t buildCommand(BindState* state, const std::string& /*settingsRecord*/,
                     std::string& commandTemplate, uint32_t /*flagWord*/) {
  TemplateWriter w(templateBuffer);
  build(w, state->working, isProgram(state->flagWord));
  return w.finish(commandTemplate);
}

}  // namespace prompters::bind
