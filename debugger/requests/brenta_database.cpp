/*
 * Fills the engine's tables from message texts and converts between the engine's own numbers and
 * record IDs. The order in the BrentaDatabase constructor matters: representations come before
 * data types and data types before languages, because add_map silently drops an ID that its target
 * does not hold yet. Each append answers an ID, which set_index files under the engine's number
 * for index() to find. Afterwards set() and cur() change and read a data type's current
 * representation as a position in that record's mapping.
 */
#include "requests/brenta_database.h"

#include "model/module.h"
#include "model/message_handler.h"

std::ostream& operator<<(std::ostream& out, const BrentaCooperativeDebuggerDatabaseRecord& r) {
    return out << "(" << r.ID() << ") " << r.name();
}

// ---- representations and data types ---------------------------------------------------------

std::uint32_t RepresentationDatabase::index(tRepresentation r) const {
    // The check guards the array access. A number in range that has not been filed yet answers 0,
    // which no record has as its ID.
    if (r < first || r > last)
        throw OstrelProcessingException("Unknown Representation", __FILE__, __LINE__);
    return ids_[r];
}

void RepresentationDatabase::set_index(tRepresentation r, std::uint32_t id) {
    if (r < first || r > last)
        throw OstrelProcessingException("Unknown Representation", __FILE__, __LINE__);
    ids_[r] = id;
}

tRepresentation RepresentationDatabase::transform(std::uint32_t id) const {
    // Unfiled slots hold 0, so without this test an ID of 0 would match the first of them.
    if (id == 0) return 0;
    for (tRepresentation r = first; r <= last; ++r)
        if (ids_[r] == id) return r;
    return 0;
}

std::uint32_t DataTypeDatabase::index(tDataType t) const {
    // The type is unsigned and starts at 0, so the upper bound is the only one to test.
    if (t > last) throw OstrelProcessingException("Unknown DataType", __FILE__, __LINE__);
    return ids_[t];
}

void DataTypeDatabase::set_index(tDataType t, std::uint32_t id) {
    if (t > last) throw OstrelProcessingException("Unknown DataType", __FILE__, __LINE__);
    ids_[t] = id;
}

void DataTypeDatabase::set(tDataType t, tRepresentation r) {
    // The mapping holds IDs, so the representation is translated before the search.
    std::uint32_t rep = representations_->index(r);
    BrentaValueMappingRecord* record = find(index(t));
    if (!record) throw OstrelProcessingException("Unknown DataType", __FILE__, __LINE__);
    const std::vector<std::uint32_t>& m = record->mapping();
    for (std::size_t i = 0; i < m.size(); ++i) {
        if (m[i] == rep) {
            // Positions are 1-based. Data type 1 allows representations 4 and 3, so set(1, 3)
            // finds the match at i = 1 and stores 2.
            record->set_value(static_cast<std::uint32_t>(i + 1));
            return;
        }
    }
    throw OstrelProcessingException("Bad Rep for Datatype", __FILE__, __LINE__);
}

tRepresentation DataTypeDatabase::cur(tDataType t) const {
    const BrentaValueMappingRecord* record = find(index(t));
    if (!record) throw OstrelProcessingException("Unknown DataType", __FILE__, __LINE__);
    // Goes from position to ID to representation. For data type 1 as constructed, position 1 gives
    // the ID of representation 4, and transform answers 4.
    return representations_->transform(record->map_at(record->current_value()));
}

// ---- the database --------------------------------------------------------------------------

namespace {
struct DataTypeRow {
    tDataType type;
    unsigned message;
    std::vector<tRepresentation> representations;
};
}  // namespace

BrentaDatabase::BrentaDatabase(MessageHandler& messages) : dataTypes_(&representations_) {
    // Representation 7 is named by message 21 (message 7 names a data type).
    static const unsigned representationNames[10] = {0, 1, 2, 3, 4, 5, 6, 21, 8, 9};
    for (tRepresentation r = RepresentationDatabase::first; r <= RepresentationDatabase::last; ++r)
        representations_.set_index(
            r, representations_.append(BrentaRecord(messages.get(representationNames[r]))));

    const char* const* viewNames = ModView::viewTypeNames();
    // IDs run one ahead of the view type: type 0 gets ID 1.
    for (int v = 0; v < ModView::numberOfViewTypes(); ++v) views_.append(BrentaRecord(viewNames[v]));

    // Each row gives the data type, the number of the message that names it and its allowed
    // representations. Their order counts, since the records are built with position 1 as default
    // and current value: data type 7 starts with representation 8.
    static const DataTypeRow rows[] = {
        {0, 1, {1, 2, 3}}, {1, 10, {4, 3}},   {2, 11, {2, 3}},    {3, 12, {6}},
        {4, 13, {6, 5}},   {5, 7, {6, 7}},    {6, 14, {6, 5, 7}}, {7, 15, {8, 3, 9}},
        {8, 20, {8, 3}},   {9, 16, {8, 3}},
    };
    for (const DataTypeRow& row : rows) {
        BrentaValueMappingRecord record(messages.get(row.message), &representations_, 1);
        for (tRepresentation r : row.representations) record.add_map(representations_.index(r));
        // Rows are in type order, so type 0 gets ID 1 and type 9 gets ID 10; the language lists
        // below use these IDs directly.
        dataTypes_.set_index(row.type, dataTypes_.append(record));
    }

    // The languages list data type IDs: the first has 1 .. 9, the second 10.
    BrentaMappingRecord first(messages.get(17), &dataTypes_);
    for (std::uint32_t id = 1; id <= 9; ++id) first.add_map(id);
    languages_.append(first);
    BrentaMappingRecord second(messages.get(18), &dataTypes_);
    second.add_map(10);
    languages_.append(second);
}

BrentaDatabase::BrentaDatabase(const BrentaDatabase& other)
    : Ostrel(other), dataTypes_(&representations_) {
    // A member-wise copy would leave the data types pointing at the other database's
    // representations. The base and members are constructed before this throws, so no copy ever
    // comes into being.
    throw OstrelProcessingException("Called BrentaDatabase copy constructor", __FILE__, __LINE__);
}

BrentaDatabase& BrentaDatabase::operator=(const BrentaDatabase&) {
    // Raised before anything is assigned, so the target keeps its tables.
    throw OstrelProcessingException("Called BrentaDatabase assignment operator", __FILE__,
                                    __LINE__);
}
