// The update prompter's command template: UPDPGM or UPDSRVPGM with the object "&L/&F".
#include "prompters/clauses.h"
#include "prompters/update/prompter.h"

namespace prompters::update {

namespace {
char templateBuffer[kTemplateBufferSize];

// BNDSRVPGM and BNDDIR: an empty list is *NONE here.
template <std::size_t N>
void putBindList(TemplateWriter& w, const char* keyword, int16_t selector,
                 const PackedList<N>& list) {
  if (selector == 0) return;
  w.put(keyword);
  if (selector == 1 || list.count == 0) {
    w.put("*NONE) ");
  } else {
    putList(w, list, false);
    w.put(")");
  }
}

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

  if (!program && r.exportSelector != 0) {
    w.put(" EXPORT(");
    putValue(w, r.exportSelector, exportValues);
    w.put(") ");
  }
  if (r.rpllibSelector != 0) {
    w.put(" RPLLIB(");
    putValueOrText(w, r.rpllibSelector, r.rpllib, rpllibValues);
    w.put(") ");
  }
  if (!program) {
    if (r.srcfileSelector != 0) {
      w.put(" SRCFILE(");
      putQualifiedName(w, r.srcfileLibrarySelector, r.srcfileLibrary, srcfileLibraryValues,
                       r.srcfileSelector, r.srcfile, srcfileValues);
      w.put(") ");
    }
    if (r.srcmbrSelector != 0) {
      w.put(" SRCMBR(");
      putValueOrText(w, r.srcmbrSelector, r.srcmbr, srcmbrValues);
      w.put(") ");
    }
  }

  putBindList(w, " BNDSRVPGM(", r.bndsrvpgmSelector, r.bndsrvpgm);
  putBindList(w, " BNDDIR(", r.bnddirSelector, r.bnddir);

  bool anyOption = false;
  for (int16_t o : r.option) anyOption = anyOption || o != 2;
  if (anyOption) {
    w.put(" OPTION(");
    for (std::size_t i = 0; i < 6; ++i) {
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
}
}  // namespace

int32_t buildCommand(UpdateState* state, const std::string& /*settingsRecord*/,
                     std::string& commandTemplate, uint32_t /*flagWord*/) {
  TemplateWriter w(templateBuffer);
  build(w, state->working, isProgram(state->flagWord));
  return w.finish(commandTemplate);
}

}  // namespace prompters::update
