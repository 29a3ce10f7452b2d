/*
 * Holds the monitored expressions in owning lists and passes what happens to them up two levels.
 * An expression notifies its collector, which records it in interesting_ and notifies the manager;
 * the manager records the collector and notifies its own observers. Both pointers count only while
 * that notification runs. Evaluation goes the other way, from the manager to the general list and
 * then to the frame list, if there is one. Observers may change a list during a walk, so the loops
 * that notify use a snapshot, reread the list or recheck their index.
 */
#include "requests/e_expression_collector_manager.h"

#include <string>

#include "model/evaluator.h"
#include "requests/engine.h"
#include "requests/e_reply_packet.h"
#include "requests/e_expression_change_packet.h"

// ---- E_ExpressionCollector -------------------------------------------------------------------

E_ExpressionCollector::E_ExpressionCollector(const E_ExpressionCollector& o) : E_Expressor(o) {
    throw OstrelProcessingException("Tried to create an Expression Collector", __FILE__, __LINE__);
}

E_ExpressionCollector::~E_ExpressionCollector() {
    // Reporting may reach observers that are already gone while the engine ends; the
    // expressions still go.
    try {
        removeAll();
    } catch (...) {
        list_.clear();
    }
}

void E_ExpressionCollector::raise(long event, E_Expression* about) {
    interesting_ = about;
    // Clears the pointer on every way out, also when an observer throws, because remove deletes
    // its expression right after this call.
    struct Clear {
        E_Expression*& e;
        ~Clear() { e = nullptr; }
    } clear{interesting_};
    notifyObservers(event);
}

E_Expression* E_ExpressionCollector::locate(std::uint16_t id) {
    for (const auto& e : list_)
        if (E_Expression* found = e->locate(id)) return found;
    return nullptr;
}

void E_ExpressionCollector::evaluate(int how) {
    // The list may change while the expressions are told (an observer may remove one).
    std::vector<E_Expression*> now;
    for (const auto& e : list_) now.push_back(e.get());
    // Each pointer is looked up before it is used: if telling A removes C from the list A, B, C,
    // then C is not found and is skipped. Expressions added meanwhile are not told in this round.
    for (E_Expression* e : now)
        if (locateOwned(e)) e->express(how);
    notifyObservers(evaluated);
}

void E_ExpressionCollector::observedChanged(Watchable* source, long event) {
    auto* e = dynamic_cast<E_Expression*>(source);
    if (!e) return;
    if (event == E_Expressor::enablementChanged)
        raise(expressionEnablement, e);
    else if (event == E_Expression::valueChanged)
        raise(expressionValue, e);
}

void E_ExpressionCollector::add(std::unique_ptr<E_Expression> expression) {
    if (!expression) return;
    expression->addObserver(this);
    list_.push_back(std::move(expression));
}

void E_ExpressionCollector::remove(std::uint16_t id) {
    for (auto it = list_.begin(); it != list_.end(); ++it) {
        if ((*it)->id() != id) continue;
        // Taken out of the list before the report, so observers no longer find it there, yet kept
        // alive by gone until raise returns.
        std::unique_ptr<E_Expression> gone = std::move(*it);
        list_.erase(it);
        gone->removeObserver(this);
        raise(expressionRemoved, gone.get());
        return;
    }
}

// The front expression is the first with its identifier, so each remove takes that very one and
// the loop ends even with duplicates.
void E_ExpressionCollector::removeAll() {
    while (!list_.empty()) remove(list_.front()->id());
}

int E_ExpressionCollector::removeWithProgram(const Prog* program) {
    int removed = 0;
    for (std::size_t i = list_.size(); i-- > 0;) {
        // An observer may have shortened the list during raise. With five entries, if removing
        // index 4 makes an observer drop two more, the size is 2: indexes 3 and 2 are passed over
        // and the walk goes on at 1.
        if (i >= list_.size() || !list_[i]->belongsToProgram(program)) continue;
        std::unique_ptr<E_Expression> gone = std::move(list_[i]);
        list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(i));
        gone->removeObserver(this);
        raise(expressionRemoved, gone.get());
        ++removed;
    }
    return removed;
}

E_Expression* E_ExpressionCollector::get(std::uint32_t position) const {
    if (position == 0 || position > list_.size()) return nullptr;
    return list_[position - 1].get();
}

// Compares addresses only and never follows e, which may already be deleted.
bool E_ExpressionCollector::locateOwned(const E_Expression* e) const {
    for (const auto& held : list_)
        if (held.get() == e) return true;
    return false;
}

// ---- E_FrameExpressionCollector --------------------------------------------------------------

E_FrameExpressionCollector::E_FrameExpressionCollector(bool enabled) : E_ExpressionCollector(enabled) {
    addReported(Evaluator::localVarsString());
}

E_FrameExpressionCollector::E_FrameExpressionCollector(const E_FrameExpressionCollector& o)
    : E_ExpressionCollector(true) {
    (void)o;
    throw OstrelProcessingException("Tried to create a Frame Expression Collector", __FILE__,
                                    __LINE__);
}

void E_FrameExpressionCollector::addReported(const char* text) {
    auto e = std::make_unique<E_LocalVarExpression>(text, true);
    auto packet = std::make_unique<E_ExpressionChangePacket>(1);
    E_ReplyPacket* reply = engine::reply_in_flight();
    // The item is written while e still owns the expression, since add takes it away. Without a
    // reply in flight the expression is kept and the packet dropped.
    if (packet->add_expression(*e, E_ExpressionChangePacket::newExpression)) {
        if (reply) reply->add_change_information(std::move(packet));
        add(std::move(e));
    } else if (reply) {
        reply->set_return_data(16, 219u, text);
    }
}

void E_FrameExpressionCollector::evaluate(int how) {
    if (how == inPlace) {
        E_ExpressionCollector::evaluate(how);
        return;
    }
    // Identifiers and texts are copied first because the second loop appends and erases, which
    // shifts positions. Disabled expressions stay as they are.
    std::vector<std::uint16_t> old;
    std::vector<std::string> texts;
    for (std::uint32_t i = 1; i <= count(); ++i) {
        E_Expression* e = get(i);
        if (!e->abled()) continue;
        old.push_back(e->id());
        texts.push_back(e->expression() ? e->expression() : "");
    }
    for (std::size_t i = 0; i < old.size(); ++i) {
        // The new expression is appended before the old one goes: a list holding 7 becomes 7, new
        // and then just new. If the new one cannot be written, the old one is still removed.
        addReported(texts[i].c_str());
        remove(old[i]);
    }
    notifyObservers(evaluated);
}

// ---- E_ExpressionCollectorManager ------------------------------------------------------------

E_ExpressionCollectorManager::E_ExpressionCollectorManager(bool enabled)
    : E_Expressor(enabled), general_(std::make_unique<E_ExpressionCollector>(enabled)) {
    general_->addObserver(this);
}

E_ExpressionCollectorManager::E_ExpressionCollectorManager(const E_ExpressionCollectorManager& o)
    : E_Expressor(o) {
    throw OstrelProcessingException("Tried to create an Expression Collector Manager", __FILE__,
                                    __LINE__);
}

E_ExpressionCollectorManager::~E_ExpressionCollectorManager() {
    // What the collectors report while they go has no one left to tell.
    if (frame_) frame_->removeObserver(this);
    frame_.reset();
    if (general_) general_->removeObserver(this);
    general_.reset();
}

void E_ExpressionCollectorManager::raise(long event, E_ExpressionCollector* about) {
    interesting_ = about;
    struct Clear {
        E_ExpressionCollector*& c;
        ~Clear() { c = nullptr; }
    } clear{interesting_};
    notifyObservers(event);
}

E_Expression* E_ExpressionCollectorManager::locate(std::uint16_t id) {
    if (E_Expression* e = general_->locate(id)) return e;
    return frame_ ? frame_->locate(id) : nullptr;
}

void E_ExpressionCollectorManager::evaluate(int how) {
    general_->express(how);
    Evaluator::evaluateList(0);
    if (frame_) frame_->express(how);
    Evaluator::evaluateList(0);
    notifyObservers(evaluated);
}

void E_ExpressionCollectorManager::observedChanged(Watchable* source, long event) {
    auto* c = dynamic_cast<E_ExpressionCollector*>(source);
    if (!c) return;
    // A collector's 2 becomes 8, because 2 from the manager means that its whole evaluate is done;
    // 3 to 6 keep their numbers.
    switch (event) {
    case E_Expressor::enablementChanged: raise(collectorEnablement, c); break;
    case E_ExpressionCollector::evaluated: raise(collectorEvaluated, c); break;
    case E_ExpressionCollector::expressionEnablement:
    case E_ExpressionCollector::expressionValue:
    case E_ExpressionCollector::expressionNew:
    case E_ExpressionCollector::expressionRemoved: raise(event, c); break;
    default: break;
    }
}

void E_ExpressionCollectorManager::startFrame(bool enabled) {
    if (frame_) return;
    frame_ = std::make_unique<E_FrameExpressionCollector>(enabled);
    raise(frameStarted, frame_.get());
    frame_->addObserver(this);
}

void E_ExpressionCollectorManager::stopFrame() {
    if (!frame_) return;
    // Observers are told while the collector is still complete. The reset then nulls frame_ before
    // the destructor runs, so frame() answers null while the removals, which the manager still
    // observes, are reported.
    raise(frameStopping, frame_.get());
    // Its expressions are reported as removed while it goes.
    frame_.reset();
}
