// The evaluation requests of the host back end: every listed evaluator in one "EvaluateExpr"
// call, its replies handed out in list order, and "ChangeVariable" of one shown item.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "backend/karnbackend.h"
#include "platform/system/codepage.h"
#include "transport/r7knetin.h"
#include "transport/r7knetst.h"
#include "views/moxcevaluator.h"
#include "views/view.h"

namespace {
// The view an evaluator is evaluated in; NotInDebugEcp for none or one not registered.
const View& viewOf(const MoxCEvaluator& e) {
    const View* v = dynamic_cast<const View*>(e.view());
    if (!v) throw NotInDebugEcp("view", "", __FILE__, __LINE__);
    v->id();  // a view the host does not know raises here
    return *v;
}

void clearResults(MoxCEvaluator& e) {
    e.setHostExprTree(nullptr, 0);
    e.setHostNameString(nullptr);
    e.setHostValueString(nullptr);
}

char* ownedText(char* text) {
    if (text) return text;
    char* empty = static_cast<char*>(std::malloc(1));
    if (empty) *empty = '\0';
    return empty;
}
}  // namespace

void KarnBackend::evaluateExpr(unsigned flag) {
    checkConnected();
    struct Item {
        MoxCEvaluator* evaluator;
        std::int32_t viewId;
        std::string line;
        const View* view;
    };
    // Every evaluator is checked before anything goes out, so that the host never gets part of
    // a call. One that cannot go is left out of it, without results, and its failure raised
    // once the others are served.
    std::vector<Item> items;
    std::exception_ptr leftOut;
    std::vector<MoxCEvaluator*> refused;
    for (MoxCEvaluator* e : MoxCEvaluator::evaluatorList()) {
        try {
            const View& v = viewOf(*e);
            items.push_back({e, static_cast<std::int32_t>(v.id()), std::to_string(e->position().line(0)), &v});
        } catch (const DbgException&) {
            if (!leftOut) leftOut = std::current_exception();
            refused.push_back(e);
        }
    }
    // An observer told of one result may destroy a later evaluator (which leaves the list):
    // its reply is read and dropped.
    auto listed = [](const MoxCEvaluator* e) {
        const auto& list = MoxCEvaluator::evaluatorList();
        return std::find(list.begin(), list.end(), e) != list.end();
    };
    auto reportLeftOut = [&] {
        for (MoxCEvaluator* e : refused)
            if (listed(e)) clearResults(*e);
        if (leftOut) std::rethrow_exception(leftOut);
    };
    if (items.empty()) {
        reportLeftOut();
        return;
    }

    if (xevaluationDebris) {
        // The host answers a line's calls in order: once the ping's reply is in, every reply
        // still owed to the broken-off evaluation has come and been passed over.
        sendCall("evaluateExpr", kindPing, [&](sker* s) {
            s->go()->send_proccall(s, xcurrentLine->handle[procPing], 0, nullptr, nullptr);
        });
        wait_for_Response();
        xevaluationDebris = false;
    }

    sendCall("evaluateExpr", kindEvaluateExpr, [&](sker* s) {
        s->go()->send_proccall(s, xcurrentLine->handle[procEvaluateExpr], 0, nullptr,
                               netint_create_by_val(static_cast<std::int32_t>(items.size())),
                               netint_create_by_val(static_cast<std::int32_t>(flag)), nullptr);
        for (const Item& i : items) {
            s->go()->send_args(s, 0, nullptr, netint_create_by_val(i.viewId), netstr_create_by_val(i.line.c_str()),
                               netstr_create_by_val(i.evaluator->expression()), nullptr);
            Write_TE_COMPILER_ID_T(s, i.view->compilerId().bytes());
            s->go()->send_args(s, 0, nullptr,
                               netint_create_by_val(static_cast<std::int32_t>(i.evaluator->representationCount())),
                               nullptr);
            Write_Data_Representation_Array(s, i.evaluator->representations(), i.evaluator->representationCount());
        }
    });

    // Until the last reply is taken, whatever ends the wait leaves replies on the line.
    xevaluationDebris = true;
    for (std::size_t k = 0; k < items.size(); ++k) {
        MoxCEvaluator* alive = listed(items[k].evaluator) ? items[k].evaluator : nullptr;
        xexpectedKind = kindEvaluateExpr;
        xreplyReceived = xreplyFailed = false;
        wait_for_Response();
        if (xreplyFailed) {
            if (alive) clearResults(*alive);
            xevaluationDebris = k + 1 < items.size();
            raiseIfFailed(308);
        }
        std::int32_t count = 0;
        _R7K_Expr_Tree_Node_T* nodes = nullptr;
        char* names = nullptr;
        char* values = nullptr;
        try {
            readCall("evaluateExpr", [&](sker* line) {
                line->go()->get_params(line, 0, nullptr, netint_create_by_addr(&count), nullptr);
                if (count > 0) Read_Host_Expression_Tree(line, &nodes, count);
                line->go()->get_params(line, 0, nullptr, netstr_create_by_addr(&names),
                                       netstr_create_by_addr(&values), nullptr);
            });
        } catch (...) {
            std::free(nodes);
            std::free(names);
            std::free(values);
            throw;
        }
        if (count < 0) {
            std::free(names);
            std::free(values);
            if (alive) clearResults(*alive);
            xevaluationDebris = k + 1 < items.size();
            throw InternalErrorException("count of expression tree nodes >= 0", __FILE__, __LINE__);
        }
        if (!alive) {
            std::free(nodes);
            std::free(names);
            std::free(values);
            if (k + 1 == items.size()) xevaluationDebris = false;
            continue;
        }
        MoxCEvaluator& e = *alive;
        // A reply of no nodes is an evaluation all the same: an empty tree.
        if (!nodes) nodes = static_cast<_R7K_Expr_Tree_Node_T*>(std::calloc(1, sizeof(_R7K_Expr_Tree_Node_T)));
        values = ownedText(values);
        if (values) {
            std::string text(values);
            platform::system::oemToAnsi(text);
            std::memcpy(values, text.data(), text.size());
        }
        e.setHostExprTree(nodes, count);
        e.setHostNameString(ownedText(names));
        e.setHostValueString(values);
        if (k + 1 == items.size()) xevaluationDebris = false;
        e.buildTree();
    }
    reportLeftOut();
}

void KarnBackend::changeVariable(const char* name, const char* value, int dataType, MoxCEvaluator& evaluator) {
    checkConnected();
    const View& v = viewOf(evaluator);
    const std::int32_t id = static_cast<std::int32_t>(v.id());
    const std::string line = std::to_string(evaluator.position().line(0));
    if (dataType < 0 || dataType >= evaluator.representationCount())
        throw InternalErrorException("data type 0 to 9", __FILE__, __LINE__);
    const std::int32_t representation = evaluator.representations()[dataType];
    // The host's code page on a copy: the caller's text stays as it is.
    std::string converted = value ? value : "";
    platform::system::ansiToOem(converted);
    sendCall("changeVariable", kindChangeVariable, [&](sker* s) {
        s->go()->send_proccall(s, xcurrentLine->handle[procChangeVariable], 0, nullptr, netint_create_by_val(id),
                               netstr_create_by_val(name ? name : ""), netstr_create_by_val(converted.c_str()),
                               netstr_create_by_val(line.c_str()), netint_create_by_val(representation), nullptr);
        Write_TE_COMPILER_ID_T(s, v.compilerId().bytes());
    });
    wait_for_Response();
    if (xreplyFailed) {
        std::string why = readText(xcurrentLine->transport);
        char* kept = static_cast<char*>(std::malloc(why.size() + 1));
        if (kept) std::memcpy(kept, why.c_str(), why.size() + 1);
        evaluator.setFailedEditString(kept);
        raiseIfFailed(308);
    }
    evaluator.setFailedEditString(nullptr);
}
