#pragma once
// The collectors of monitored expressions and their manager. A collector owns an ordered list of
// expressions; the manager owns the general collector (expressions monitored by request) and,
// while local variables are monitored, a frame collector. Each level observes the one below and
// passes its events on:
//
//   collector: 2 evaluate finished; 3 an expression's enablement changed; 4 an expression has a
//              new value; 6 an expression is being removed (interestingExpression is it)
//   manager:   2 evaluate finished; 3, 4, 5, 6 as a collector's (interestingExpressionCollector
//              is that collector); 7 a collector's enablement changed; 8 a collector finished
//              evaluate; 9 a frame collector started; 10 the frame collector is being stopped
#include <cstdint>
#include <memory>
#include <vector>

#include "requests/e_expression.h"

class Prog;

class E_ExpressionCollector : public E_Expressor {
public:
    enum Event : long {
        evaluated = 2,
        expressionEnablement = 3,
        expressionValue = 4,
        expressionNew = 5,
        expressionRemoved = 6
    };

    explicit E_ExpressionCollector(bool enabled) : E_Expressor(enabled) { list_.reserve(10); }
    E_ExpressionCollector(const E_ExpressionCollector&);
    E_ExpressionCollector& operator=(const E_ExpressionCollector&) = delete;
    // Removes every expression (each reported with event 6) before it goes.
    ~E_ExpressionCollector() override;

    E_Expression* locate(std::uint16_t id) override;
    void evaluate(int how) override;
    void observedChanged(Watchable* source, long event) override;

    // Takes the expression and follows it.
    virtual void add(std::unique_ptr<E_Expression> expression);
    E_ExpressionCollector& operator+=(std::unique_ptr<E_Expression> expression) {
        add(std::move(expression));
        return *this;
    }
    // The first expression of that identifier is reported (event 6) and deleted.
    virtual void remove(std::uint16_t id);
    E_ExpressionCollector& operator-=(std::uint16_t id) {
        remove(id);
        return *this;
    }
    virtual void removeAll();
    // Removes the program's expressions, last first; answers how many.
    virtual int removeWithProgram(const Prog* program);
    virtual E_Expression* interestingExpression() const { return interesting_; }
    virtual std::uint32_t count() const { return static_cast<std::uint32_t>(list_.size()); }
    // 1-based; null for 0 or past count().
    virtual E_Expression* get(std::uint32_t position) const;

protected:
    void raise(long event, E_Expression* about);
    bool locateOwned(const E_Expression* e) const;

private:
    std::vector<std::unique_ptr<E_Expression>> list_;
    E_Expression* interesting_ = nullptr;
};

// The collector of the local-variables expression: it builds and reports it, and replaces it
// by a fresh one after the program ran (the stop frame may have changed).
class E_FrameExpressionCollector : public E_ExpressionCollector {
public:
    explicit E_FrameExpressionCollector(bool enabled);
    E_FrameExpressionCollector(const E_FrameExpressionCollector&);
    void evaluate(int how) override;

private:
    // A new local-variables expression reported as new (kept) or, when its item cannot be
    // written, dropped with return code 16 and message 219 on the reply.
    void addReported(const char* text);
};

class E_ExpressionCollectorManager : public E_Expressor {
public:
    enum Event : long {
        evaluated = 2,
        collectorEnablement = 7,
        collectorEvaluated = 8,
        frameStarted = 9,
        frameStopping = 10
    };

    explicit E_ExpressionCollectorManager(bool enabled);
    E_ExpressionCollectorManager(const E_ExpressionCollectorManager&);
    E_ExpressionCollectorManager& operator=(const E_ExpressionCollectorManager&) = delete;
    ~E_ExpressionCollectorManager() override;

    E_Expression* locate(std::uint16_t id) override;
    void evaluate(int how) override;
    void observedChanged(Watchable* source, long event) override;

    virtual E_ExpressionCollector& general() { return *general_; }
    virtual E_ExpressionCollector* frame() { return frame_.get(); }
    virtual void startFrame(bool enabled);
    virtual void stopFrame();
    virtual E_ExpressionCollector* interestingExpressionCollector() const { return interesting_; }

private:
    void raise(long event, E_ExpressionCollector* about);

    std::unique_ptr<E_ExpressionCollector> general_;
    E_ExpressionCollector* interesting_ = nullptr;
    std::unique_ptr<E_ExpressionCollector> frame_;
};
