// The update prompter's command template: UPDPGM or UPDSRVPGM with the object "&L/&F".
#include "prompters/clauses.h"
#include "prompters/update/prompter.h"

namespace prompters::update {

namespace {
char templateBuffer[kTemplateBufferSize];

void build(TemplateWriter& w, const UpdateRecord& r, bool program) {
  w.put(program ? " PGM(&L/&F)" : " SRVPGM(&L/&F)");

  w.put(" MODULE(");
  if (r.moduleSelector == 0) {
    w.put("&M) ");
  } else if (r.moduleSelector == 1) {
    w.put("*NONE) ");
  } else {
    putList(w, r.module, true);
    w.put(")");
  }

  if (!program) putValueClause(w, " EXPORT(", r.exportSelector, 0, exportValues, ") ");
  putValueOrTextClause(w, " RPLLIB(", r.rpllibSelector, r.rpllib, rpllibValues, ") ");
  if (!program) {
    putQualifiedClause(w, " SRCFILE(", r.srcfileLibrarySelector, r.srcfileLibrary,
                       srcfileLibraryValues, r.srcfileSelector, r.srcfile, srcfileValues);
    putValueOrTextClause(w, " SRCMBR(", r.srcmbrSelector, r.srcmbr, srcmbrValues, ") ");
  }

  // An empty list is *NONE here.
  putBindingListClause(w, " BNDSRVPGM(", r.bndsrvpgmSelector, r.bndsrvpgm, true);
  putBindingListClause(w, " BNDDIR(", r.bnddirSelector, r.bnddir, true);

  putChoicesClause(w, " OPTION(", r.option, optionValues);
  putValueClause(w, " DETAIL(", r.detail, 0, detailValues, ") ");
}
}  // namespace

int32_t buildCommand(UpdateState* state, const std::string& /*settingsRecord*/,
                     std::string& commandTemplate, uint32_t /*flagWord*/) {
  TemplateWriter w(templateBuffer);
  build(w, state->working, isProgram(state->flagWord));
  return w.finish(commandTemplate);
}

}  // namespace prompters::update
