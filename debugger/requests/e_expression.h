#pragma once
// Monitored expressions: E_Expressor (anything that can be enabled, disabled and evaluated),
// E_Expression (one expression with the host back end's evaluator it owns), the expressions
// monitored by request (E_MonitoredExpression) and the local variables of the stop frame
// (E_LocalVarExpression).
//
// Events: 1 the enabled flag changed; 2 (E_Expression) a new value. Identifiers come from one
// 16-bit counter for the whole library: the first expression gets 1, the one after 65535 gets 0.
#include <cstdint>
#include <memory>

#include "requests/brenta_database.h"
#include "requests/e_packet.h"
#include "model/ostrel.h"

class Evaluator;
class ExpressionTree;
class ModView;
class Position;
class Prog;

class E_Expressor : public Ostrel {
public:
    // 0: the program has run since the last evaluation; 1: again in place (a value changed).
    enum evaluateHow : int { programRan = 0, inPlace = 1 };
    enum Event : long { enablementChanged = 1 };

    explicit E_Expressor(bool enabled) : enabled_(enabled ? 1 : 0) {}

    virtual bool abled() const { return enabled_ != 0; }
    virtual void enable();
    virtual void disable();
    // Evaluates when enabled.
    virtual void express(int how) {
        if (abled()) evaluate(how);
    }
    virtual class E_Expression* locate(std::uint16_t id) = 0;
    virtual void evaluate(int how) = 0;

private:
    unsigned char enabled_;
};

class E_Expression : public E_Expressor {
public:
    enum Event : long { valueChanged = 2 };

    E_Expression(const E_Expression&);
    E_Expression& operator=(const E_Expression&) = delete;
    ~E_Expression() override;

    E_Expression* locate(std::uint16_t id) override { return id == id_ ? this : nullptr; }
    void evaluate(int how) override;
    void observedChanged(Watchable* source, long event) override;

    virtual std::uint16_t id() const { return id_; }
    virtual std::uint16_t parentID() const { return 0; }
    virtual std::uint16_t whichType() const = 0;
    virtual const char* expression() const;
    virtual ExpressionTree* tree() const;
    // The ID of the data type in the debugger database.
    virtual std::uint32_t dataType() const;
    // The ID of the chosen representation (0 before the first evaluation).
    virtual std::uint32_t representationType() const;
    virtual void setRepresentationType(std::uint32_t representationId);
    virtual EStdView context() const = 0;
    virtual bool belongsToProgram(const Prog* program) const;
    virtual const char* failedEditString() const;
    virtual bool maskExceptions() const = 0;
    virtual void _primeRepresentations();

    Evaluator* evaluator() const { return evaluator_.get(); }

protected:
    explicit E_Expression(bool enabled);
    // Takes the evaluator, follows it and evaluates once.
    void own(std::unique_ptr<Evaluator> evaluator);

private:
    std::unique_ptr<Evaluator> evaluator_;
    std::uint16_t id_;
    tRepresentation representation_ = 0;
    tDataType dataType_ = 9;
    std::uint32_t evaluated_ = 1;
};

class E_MonitoredExpression : public E_Expression {
public:
    // The context is the view's place of the position (all zero without both). An evaluator
    // for a view not in debug raises NotInDebugEcp.
    E_MonitoredExpression(const char* text, std::uint16_t monitorType, const ModView* view,
                          const Position* position, bool enabled);
    std::uint16_t whichType() const override { return type_; }
    EStdView context() const override { return context_; }
    bool maskExceptions() const override { return false; }

private:
    std::uint16_t type_;
    EStdView context_;
};

class E_LocalVarExpression : public E_Expression {
public:
    static constexpr std::uint16_t monitor_type = 3;
    E_LocalVarExpression(const char* text, bool enabled);
    std::uint16_t whichType() const override { return monitor_type; }
    // The current thread's stop place; all zero once it has ended.
    EStdView context() const override;
    bool maskExceptions() const override { return true; }
};
