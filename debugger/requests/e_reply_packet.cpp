#include "requests/e_reply_packet.h"

#include "requests/engine.h"
#include "requests/e_change_packet.h"
#include "model/message_handler.h"

E_ReplyPacket::E_ReplyPacket() : E_OutgoingPacket(QDLP_Command_String::reply) {
    header_[5] = header_length;
    _write_header();
    string().set_pointer(header_length);
}

E_ReplyPacket::E_ReplyPacket(const E_ReplyPacket& other)
    : E_OutgoingPacket(other),
      _sent_state(other._sent_state),
      header_(other.header_),
      message_(other.message_),
      next_(other.next_),
      totals_(other.totals_) {
    copy_changes(other);
}

E_ReplyPacket& E_ReplyPacket::operator=(const E_ReplyPacket& other) {
    if (this == &other) return *this;
    E_OutgoingPacket::operator=(other);
    _sent_state = other._sent_state;
    header_ = other.header_;
    message_ = other.message_;
    next_ = other.next_;
    totals_ = other.totals_;
    copy_changes(other);
    return *this;
}

E_ReplyPacket::~E_ReplyPacket() = default;

void E_ReplyPacket::copy_changes(const E_ReplyPacket& other) {
    std::vector<std::unique_ptr<E_ChangePacket>> c;
    c.reserve(other.changes_.size());
    for (const auto& p : other.changes_) c.push_back(p->dup());
    changes_ = std::move(c);
}

void E_ReplyPacket::_write_header() {
    std::uint32_t back = string().cursor();
    string().set_pointer(0);
    for (std::uint32_t w : header_) string().write_unsigned(w);
    string().set_pointer(back);
}

void E_ReplyPacket::set_return_data(std::uint32_t returnCode, const char* text) {
    header_[1] = returnCode;
    _write_header();
    if (text)
        message_ = std::string(text);
    else
        message_.reset();
}

void E_ReplyPacket::set_return_data(std::uint32_t returnCode, unsigned message,
                                    const char* insert1, const char* insert2,
                                    const char* insert3) {
    const char* text = engine::messages().get(
        message, insert1, insert2, insert3);
    set_return_data(returnCode, text);
}

std::uint32_t E_ReplyPacket::item_total(std::uint32_t kind) const {
    return kind < kind_count ? totals_[kind] : 0;
}

void E_ReplyPacket::add_change_information(std::unique_ptr<E_ChangePacket> packet) {
    if (!packet) return;
    std::uint32_t kind = packet->type();
    if (kind >= kind_count)
        throw OstrelProcessingException("Bad change packet kind", __FILE__, __LINE__);
    std::size_t at = changes_.size();
    for (std::size_t i = 0; i < changes_.size(); ++i) {
        if (changes_[i]->type() != kind) continue;
        std::size_t j = i;
        while (j < changes_.size() && changes_[j]->type() == kind) ++j;
        at = j;
        break;
    }
    header_[2] |= packet->bit_type();
    totals_[kind] += packet->changed_items();
    changes_.insert(changes_.begin() + static_cast<std::ptrdiff_t>(at), std::move(packet));
}

void E_ReplyPacket::remove_change_information() {
    changes_.clear();
    next_ = 0;
    header_[2] = 0;
    totals_.fill(0);
    _write_header();
}

void E_ReplyPacket::fit_into_packet() {
    std::uint64_t need = std::uint64_t(string().meaningful_length()) + posted_string_size() +
                         (message_ ? message_->size() + 2 : 0);
    if (need <= ByteReverseVariableCommandString::maximum_size) return;
    // A reply too large for one packet loses its fields and says so; an answer of running out
    // of memory that the request already set is kept.
    string().truncate(header_length);
    discard_posted_strings();
    if (header_[1] != 302 || !message_) {
        std::string insert = OstrelMemoryException(__FILE__, __LINE__).messageText();
        header_[1] = 302;
        message_ = std::string(
            engine::messages().get(327, insert.c_str()));
    }
    if (message_->size() + 2 + header_length > ByteReverseVariableCommandString::maximum_size)
        message_.reset();
}

std::uint32_t E_ReplyPacket::send(void** buffer, std::uint32_t* size) {
    switch (_sent_state) {
    case 0: {
        fit_into_packet();
        append_posted_strings();
        header_[0] = type();
        header_[3] = message_ ? append_string(message_->c_str()) : 0;
        header_[5] = string().meaningful_length();
        _write_header();
        for (auto& p : changes_) p->fixup_header(totals_[p->type()]);
        next_ = 0;
        _sent_state = changes_.empty() ? 2 : 1;
        return E_OutgoingPacket::send(buffer, size);
    }
    case 1: {
        if (next_ >= changes_.size()) {
            _sent_state = 2;
            return 0;
        }
        E_ChangePacket& p = *changes_[next_++];
        if (next_ >= changes_.size()) _sent_state = 2;
        return p.send(buffer, size);
    }
    case 2:
        return 0;
    default:
        throw OstrelProcessingException("Bad value for _sent_state", __FILE__, __LINE__);
    }
}
