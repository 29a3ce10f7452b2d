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

  if (program) {
    putQualifiedClause(w, " ENTMOD(", r.entmodLibrarySelector, r.entmodLibrary,
                       entmodLibraryValues, r.entmodNameSelector, r.entmodName, entmodNameValues);
  } else {
    putValueClause(w, " EXPORT(", r.exportValue, 0, exportValues, ") ");
    putQualifiedClause(w, " SRCFILE(", r.srcfileLibrarySelector, r.srcfileLibrary,
                       srcfileLibraryValues, r.srcfileNameSelector, r.srcfileName,
                       srcfileNameValues);
    putValueOrTextClause(w, " SRCMBR(", r.srcmbrSelector, r.srcmbr, srcmbrValues, ") ");
  }

  putBindingListClause(w, " BNDSRVPGM(", r.bndsrvpgmSelector, r.bndsrvpgm, false);
  putBindingListClause(w, " BNDDIR(", r.bnddirSelector, r.bnddir, false);

  putValueOrTextClause(w, " ACTGRP(", r.actgrpSelector, r.actgrp,
                       program ? ValueTable(actgrpProgramValues)
                               : ValueTable(actgrpServiceProgramValues),
                       ")");
  putChoicesClause(w, " OPTION(", r.option, optionValues);
  putValueClause(w, " DETAIL(", r.detail, 0, detailValues, ") ");
  putValueClause(w, " ALWUPD(", r.alwupd, 2, alwupdValues, ") ");
  putValueClause(w, " USRPRF(", r.usrprf, 0, usrprfValues, ") ");
  putValueClause(w, " REPLACE(", r.replace, 2, replaceValues, ") ");
  putValueOrTextClause(w, " AUT(", r.autSelector, r.aut, autValues, ")");
  putValueOrTextClause(w, " TGTRLS(", r.tgtrlsSelector, r.tgtrls, tgtrlsValues, ")");
  putQuotedOrValueClause(w, " TEXT(", r.textSelector, r.text, textValues, ") ");
  putValueClause(w, " ALWRINZ(", r.alwrinz, 2, alwrinzValues, ") ");
}
}  // namespace

int32_t buildCommand(BindState* state, const std::string& /*settingsRecord*/,
                     std::string& commandTemplate, uint32_t /*flagWord*/) {
  TemplateWriter w(templateBuffer);
  build(w, state->working, isProgram(state->flagWord));
  return w.finish(commandTemplate);
}

}  // namespace prompters::bind
