#pragma once
// The debugger database: the views, value representations, data types, languages and
// exceptions the engine knows, by dense 1-based ID and name, as the initialise reply sends them
// and the front end names them in its requests. Names are texts of the engine's message file.
// Only the current representation of each data type changes after construction.
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "model/ostrel.h"

class MessageHandler;

// The value representations and data types by the engine's own numbering.
using tRepresentation = std::uint32_t;  // 1 .. 9
using tDataType = std::uint32_t;        // 0 .. 9

class BrentaCooperativeDebuggerDatabaseSecurity;

class BrentaCooperativeDebuggerDatabaseRecord {
public:
    explicit BrentaCooperativeDebuggerDatabaseRecord(std::string name) : name_(std::move(name)) {}
    BrentaCooperativeDebuggerDatabaseRecord(const BrentaCooperativeDebuggerDatabaseRecord&) =
        default;
    BrentaCooperativeDebuggerDatabaseRecord& operator=(
        const BrentaCooperativeDebuggerDatabaseRecord&) = default;
    virtual ~BrentaCooperativeDebuggerDatabaseRecord() = default;

    virtual const char* name() const { return name_.c_str(); }
    // 0 until the record is appended to a database.
    virtual std::uint32_t ID() const { return id_; }
    void assign(const BrentaCooperativeDebuggerDatabaseRecord& o) { *this = o; }
    // The same object only.
    bool equals(const BrentaCooperativeDebuggerDatabaseRecord& o) const { return this == &o; }
    bool operator==(const BrentaCooperativeDebuggerDatabaseRecord& o) const { return equals(o); }

private:
    friend class BrentaCooperativeDebuggerDatabaseSecurity;
    std::string name_;
    std::uint32_t id_ = 0;
};

// "(<ID>) <name>".
std::ostream& operator<<(std::ostream& out, const BrentaCooperativeDebuggerDatabaseRecord& r);

// Only a database gives a record its ID.
class BrentaCooperativeDebuggerDatabaseSecurity {
protected:
    static void _set_ID(BrentaCooperativeDebuggerDatabaseRecord& r, std::uint32_t id) {
        r.id_ = id;
    }
};

// What a mapping record needs of the database it refers to.
class BrentaCooperativeDebuggerDatabaseBase : protected BrentaCooperativeDebuggerDatabaseSecurity {
public:
    virtual ~BrentaCooperativeDebuggerDatabaseBase() = default;
    virtual std::uint32_t count() const = 0;
    virtual const BrentaCooperativeDebuggerDatabaseRecord* find_record(std::uint32_t id) const = 0;
};

template <class R>
class BrentaCooperativeDebuggerDatabase : public BrentaCooperativeDebuggerDatabaseBase {
public:
    BrentaCooperativeDebuggerDatabase() = default;
    BrentaCooperativeDebuggerDatabase(const BrentaCooperativeDebuggerDatabase& o) { copy_from(o); }
    BrentaCooperativeDebuggerDatabase& operator=(const BrentaCooperativeDebuggerDatabase& o) {
        if (this != &o) copy_from(o);
        return *this;
    }

    std::uint32_t count() const override { return static_cast<std::uint32_t>(records_.size()); }
    // Null for 0 or an ID above count().
    virtual R* find(std::uint32_t id) {
        return id == 0 || id > records_.size() ? nullptr : records_[id - 1].get();
    }
    virtual const R* find(std::uint32_t id) const {
        return id == 0 || id > records_.size() ? nullptr : records_[id - 1].get();
    }
    const BrentaCooperativeDebuggerDatabaseRecord* find_record(std::uint32_t id) const override {
        return find(id);
    }
    // Appends a copy with the ID count() + 1 and answers the ID.
    virtual std::uint32_t append(const R& record) {
        auto copy = std::make_unique<R>(record);
        std::uint32_t id = count() + 1;
        _set_ID(*copy, id);
        records_.push_back(std::move(copy));
        return id;
    }

private:
    void copy_from(const BrentaCooperativeDebuggerDatabase& o) {
        std::vector<std::unique_ptr<R>> r;
        for (const auto& p : o.records_) r.push_back(std::make_unique<R>(*p));
        records_ = std::move(r);
    }
    std::vector<std::unique_ptr<R>> records_;
};

// A record that lists IDs of another database.
template <class R>
class BrentaCooperativeDebuggerDatabaseMappingRecord : public R {
public:
    BrentaCooperativeDebuggerDatabaseMappingRecord(std::string name,
                                                   const BrentaCooperativeDebuggerDatabaseBase* target)
        : R(std::move(name)), target_(target) {}

    // Appends the ID when the target holds that many records; a larger ID is not added.
    void add_map(std::uint32_t id) {
        if (target_ && id >= 1 && id <= target_->count()) mapping_.push_back(id);
    }
    std::uint32_t map_count() const { return static_cast<std::uint32_t>(mapping_.size()); }
    const BrentaCooperativeDebuggerDatabaseBase* map_base() const { return target_; }
    const std::vector<std::uint32_t>& mapping() const { return mapping_; }
    // The ID at a 1-based position; OstrelProcessingException outside the mapping.
    std::uint32_t map_at(std::uint32_t position) const {
        if (position == 0 || position > mapping_.size())
            throw OstrelProcessingException("Position outside the mapping", __FILE__, __LINE__);
        return mapping_[position - 1];
    }

private:
    const BrentaCooperativeDebuggerDatabaseBase* target_;
    std::vector<std::uint32_t> mapping_;
};

// A mapping record with a default and a current value, 1-based positions in the mapping.
template <class R>
class BrentaCooperativeDebuggerDatabaseValueMappingRecord
    : public BrentaCooperativeDebuggerDatabaseMappingRecord<R> {
public:
    BrentaCooperativeDebuggerDatabaseValueMappingRecord(
        std::string name, const BrentaCooperativeDebuggerDatabaseBase* target, std::uint32_t value)
        : BrentaCooperativeDebuggerDatabaseMappingRecord<R>(std::move(name), target),
          default_(value),
          current_(value) {}

    // Kept as given; a position outside the mapping fails when the current ID is looked up.
    void set_value(std::uint32_t value) { current_ = value; }
    std::uint32_t current_value() const { return current_; }
    std::uint32_t default_value() const { return default_; }

private:
    std::uint32_t default_;
    std::uint32_t current_;
};

using BrentaRecord = BrentaCooperativeDebuggerDatabaseRecord;
using BrentaMappingRecord = BrentaCooperativeDebuggerDatabaseMappingRecord<BrentaRecord>;
using BrentaValueMappingRecord = BrentaCooperativeDebuggerDatabaseValueMappingRecord<BrentaRecord>;

class RepresentationDatabase : public BrentaCooperativeDebuggerDatabase<BrentaRecord> {
public:
    static constexpr tRepresentation first = 1, last = 9;
    // The ID of a representation: OstrelProcessingException "Unknown Representation" outside
    // 1 .. 9.
    std::uint32_t index(tRepresentation r) const;
    // The representation whose ID it is; 0 when none.
    tRepresentation transform(std::uint32_t id) const;
    void set_index(tRepresentation r, std::uint32_t id);

private:
    std::uint32_t ids_[10] = {};
};

class DataTypeDatabase : public BrentaCooperativeDebuggerDatabase<BrentaValueMappingRecord> {
public:
    static constexpr tDataType first = 0, last = 9;
    explicit DataTypeDatabase(const RepresentationDatabase* representations)
        : representations_(representations) {}
    DataTypeDatabase(const DataTypeDatabase&) = default;
    DataTypeDatabase& operator=(const DataTypeDatabase&) = default;

    // The ID of a data type: OstrelProcessingException "Unknown DataType" outside 0 .. 9.
    std::uint32_t index(tDataType t) const;
    void set_index(tDataType t, std::uint32_t id);
    // Makes the representation the data type's current one; "Bad Rep for Datatype" when the
    // data type does not allow it (the current one stays).
    void set(tDataType t, tRepresentation r);
    // The data type's current representation.
    tRepresentation cur(tDataType t) const;
    const RepresentationDatabase* representations() const { return representations_; }

private:
    const RepresentationDatabase* representations_;
    std::uint32_t ids_[10] = {};
};

using ViewDatabase = BrentaCooperativeDebuggerDatabase<BrentaRecord>;
using ExceptionDatabase = BrentaCooperativeDebuggerDatabase<BrentaRecord>;
using LanguageDatabase = BrentaCooperativeDebuggerDatabase<BrentaMappingRecord>;

class BrentaDatabase : public Ostrel {
public:
    // Builds the tables with names from the handler (a message that cannot be fetched raises).
    explicit BrentaDatabase(MessageHandler& messages);
    // Copying the database is refused with OstrelProcessingException.
    BrentaDatabase(const BrentaDatabase&);
    BrentaDatabase& operator=(const BrentaDatabase&);

    virtual RepresentationDatabase& representation_database() { return representations_; }
    virtual ExceptionDatabase& exception_database() { return exceptions_; }
    virtual ViewDatabase& view_database() { return views_; }
    virtual DataTypeDatabase& data_type_database() { return dataTypes_; }
    virtual LanguageDatabase& language_database() { return languages_; }
    const RepresentationDatabase& representation_database() const { return representations_; }
    const ExceptionDatabase& exception_database() const { return exceptions_; }
    const ViewDatabase& view_database() const { return views_; }
    const DataTypeDatabase& data_type_database() const { return dataTypes_; }
    const LanguageDatabase& language_database() const { return languages_; }

private:
    RepresentationDatabase representations_;
    ExceptionDatabase exceptions_;
    ViewDatabase views_;
    DataTypeDatabase dataTypes_;
    LanguageDatabase languages_;
};
