/*
 * Turns the host's block of counted records into Module objects with their entries and views.
 * modules() runs check() first, and its loops then index the arrays and the string pool without
 * further tests, relying on the ranges proved there. A compiler identification, read through the
 * module's first view, decides how procedure names are handled and which entry counts as the main
 * one. The same pass settles the flag behind isOPM(), so that is meaningful only after modules()
 * has returned.
 */
#include "objects/pgminfo.h"

#include <cstring>
#include <string>

#include "hostapi/compilerid.h"
#include "hostapi/timestamp.h"
#include "model/dbg_exception.h"
#include "objects/module.h"
#include "platform/system/demangle.h"
#include "views/view.h"

namespace {
[[noreturn]] void bad(const char* condition, long line) {
    throw InternalErrorException(condition, "pgminfo.cpp", line);
}

// first .. first + count of an array of n records, as 64-bit numbers so that nothing wraps.
bool inside(std::int64_t first, std::int64_t count, std::int64_t n) {
    // With n = 5, first 3 and count 2 fit (3 + 2 <= 5), while first 4 and count 2 do not. A count
    // of 0 passes whatever first is, since nothing will be read.
    return count >= 0 && (count == 0 || (first >= 0 && first + count <= n));
}
}  // namespace

void PgmInfo::check() const {
    if (!xinfo) bad("program information != NULL", __LINE__);
    const ShortMatBPgm_Header_T& h = xinfo->Header;
    std::int64_t m = h.NumModules, p = h.NumProcedures, v = h.NumViews, s = h.NameAreaLength;
    if (m < 0 || p < 0 || v < 0 || s < 0) bad("counts >= 0", __LINE__);
    // For 2 modules, 5 procedures, 3 views and 100 bytes of names the block must state at least 32
    // + 96 + 80 + 144 + 100 = 452 bytes.
    if (32 + 48 * m + 16 * p + 48 * v + s > static_cast<std::int64_t>(h.TotalLength))
        bad("32 + 48M + 16P + 48V + S <= block size", __LINE__);
    ShortMatBPgm_Module_T* mods = xinfo->modules();
    ShortMatBPgm_Procedure_T* procs = xinfo->procedures();
    for (std::int64_t i = 0; i < m; ++i) {
        const ShortMatBPgm_Module_T& r = mods[i];
        if (!inside(r.FirstProcedure, r.NumProcedures, p)) bad("module procedures within the records", __LINE__);
        // A first view index outside the records only leaves the compiler unknown; the views
        // the module reads must lie inside.
        if (r.NumViews > 0 && !inside(r.FirstView, r.NumViews, v)) bad("module views within the records", __LINE__);
        // The index into procs is within the records because bad() has already thrown for a module
        // whose range is not.
        for (std::int64_t k = 0; k < r.NumProcedures; ++k) {
            const ShortMatBPgm_Procedure_T& pr = procs[r.FirstProcedure + k];
            if (!inside(pr.NameOffset, pr.NameLength, s)) bad("procedure name within the string pool", __LINE__);
        }
    }
}

std::unique_ptr<OwnedList<Module>> PgmInfo::modules() {
    check();
    auto out = std::make_unique<OwnedList<Module>>();
    const ShortMatBPgm_Header_T& h = xinfo->Header;
    ShortMatBPgm_Module_T* mods = xinfo->modules();
    ShortMatBPgm_Procedure_T* procs = xinfo->procedures();
    ShortMatBPgm_View_T* views = xinfo->views();
    const char* pool = xinfo->nameArea();
    out->reserve(static_cast<std::size_t>(h.NumModules));
    for (std::int32_t i = 0; i < h.NumModules; ++i) {
        const ShortMatBPgm_Module_T& r = mods[i];
        bool isMain = r.MainFlag == 1;
        out->push_back(std::make_unique<Module>(SimpleName::fromField(r.ModuleName), isMain,
                                                r.DebuggableFlag == 1, r.NumViews, r.NumProcedures,
                                                xprogram));
        // The list owns the module through a unique_ptr, so this pointer stays good while further
        // modules are appended.
        Module* module = out->back().get();
        static const char unknown[CompilerID::Length] = {};
        // FirstView is tested again because check() lets a module without views carry any index.
        // Outside the records, the identification is built from the local array instead of from a
        // view.
        bool viewKnown = r.FirstView >= 0 && r.FirstView < h.NumViews;
        CompilerID compiler(viewKnown ? views[r.FirstView].CompilerId : unknown);
        CompilerID::compilerType type = compiler.type();
        module->registerLanguage(type);
        // The flag starts true and one module of another kind clears it for the whole program; no
        // later module sets it again.
        if (xisOPM && !CompilerID::isOPM(type)) xisOPM = false;
        for (std::int32_t k = 0; k < r.NumProcedures; ++k) {
            const ShortMatBPgm_Procedure_T& pr = procs[r.FirstProcedure + k];
            const char* name = pool + pr.NameOffset;
            // Names are taken from the pool by offset and length, so the length is compared first
            // and memcmp stays within the name.
            const bool fourMain = pr.NameLength == 4 && std::memcmp(name, "main", 4) == 0;
            if (type == CompilerID::type5) {
                std::string copy(name, static_cast<std::size_t>(pr.NameLength));
                // Both strings start as the raw name, so they still hold it if demangle leaves
                // them unchanged.
                std::string text = copy, shortName = copy;
                platform::system::demangle(copy, text, shortName);
                // The length test is on the raw name and the comparison on the demangled text,
                // which may be longer than "main".
                bool entryMain = isMain && pr.NameLength == 4 && text.compare(0, 4, "main") == 0;
                module->addEntry(text.c_str(), static_cast<long>(text.size()), pr.ProcedureNumber,
                                 entryMain, copy.c_str(), shortName.c_str());
            } else {
                bool entryMain = isMain && fourMain && type == CompilerID::type4;
                module->addEntry(name, pr.NameLength, pr.ProcedureNumber, entryMain);
            }
        }
        for (std::int32_t k = 0; k < r.NumViews; ++k) {
            const ShortMatBPgm_View_T& vr = views[r.FirstView + k];
            SimpleName typeName = SimpleName::fromField(vr.ViewName);
            // Of several views with the same name the first is kept; the test comes before the
            // View is built.
            if (module->alreadyAddedView(typeName)) continue;
            module->addView(std::make_unique<View>(vr.ViewNumber, typeName, TimeStamp(vr.TimeStamp),
                                                   compiler, module));
        }
        module->setDefaultView();
    }
    return out;
}
