#include "requests/qualified_names.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "model/ostrel.h"

namespace {
constexpr std::size_t partLimit = 10;

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
bool jstrcmp(const std::string& a, const std::string& b) { return upper(a) == upper(b); }
bool jstrncmp(const std::string& a, const std::string& b, std::size_t n) {
    return upper(a.substr(0, n)) == upper(b.substr(0, n)) && a.size() >= n && b.size() >= n;
}
}  // namespace

std::string JobMaster::job_glom(const char* job, const char* user, const unsigned long* number) {
    std::string s = std::string(job ? job : "") + "/" + (user ? user : "") + "/";
    if (number) {
        char digits[24];
        std::snprintf(digits, sizeof digits, "%06lu", *number);
        s += digits;
    }
    return s;
}

std::optional<std::string> JobMaster::_trim(const std::string& text) {
    std::size_t b = 0, e = text.size();
    while (b < e && std::isspace(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(text[e - 1]))) --e;
    if (b == e) return std::nullopt;
    return text.substr(b, e - b);
}

bool JobMaster::job_unglom(const char* name, std::optional<std::string>& job,
                           std::optional<std::string>& user, std::optional<std::string>& number) {
    job.reset();
    user.reset();
    number.reset();
    if (!name || !*name) return true;
    std::string s(name);
    std::size_t a = s.find('/');
    if (a == std::string::npos) return false;
    std::size_t b = s.find('/', a + 1);
    if (b == std::string::npos || s.find('/', b + 1) != std::string::npos) return false;
    std::string p[3] = {s.substr(0, a), s.substr(a + 1, b - a - 1), s.substr(b + 1)};
    for (const std::string& part : p)
        if (part.size() > partLimit) return false;
    job = _trim(p[0]);
    user = _trim(p[1]);
    number = _trim(p[2]);
    return true;
}

bool JobMaster::job_unglom(const char* name, std::optional<std::string> parts[3], t_job kinds[3]) {
    for (int i = 0; i < 3; ++i) kinds[i] = invalid;
    if (!job_unglom(name, parts[0], parts[1], parts[2])) return false;
    for (int i = 0; i < 3; ++i) {
        kinds[i] = _interpret(parts[i]);
        if (kinds[i] == invalid) {
            for (int j = 0; j < 3; ++j) {
                parts[j].reset();
                kinds[j] = invalid;
            }
            return false;
        }
    }
    return true;
}

JobMaster::t_job JobMaster::_interpret(const std::optional<std::string>& part) {
    if (!part || part->empty()) return all;
    if (part->size() > partLimit) return invalid;
    if (jstrcmp(*part, "*ALL")) return all;
    std::size_t star = part->find('*');
    if (star == std::string::npos) return one;
    if (star + 1 != part->size()) return invalid;
    return part->size() == 1 ? all : generic;
}

bool JobMaster::_ffilter(int kind, const std::optional<std::string>& filterPart,
                         const char* value) {
    switch (kind) {
    case invalid: return false;
    case one: {
        if (!value || !filterPart) return false;
        std::optional<std::string> v = _trim(value);
        return jstrcmp(v.value_or(""), *filterPart);
    }
    case generic: {
        if (!value || !filterPart) return false;
        std::optional<std::string> v = _trim(value);
        std::string prefix = filterPart->substr(0, filterPart->size() - 1);
        return jstrncmp(v.value_or(""), prefix, prefix.size());
    }
    case all: return true;
    default: throw OstrelProcessingException("Bad Filter Spec", __FILE__, __LINE__);
    }
}

bool JobMaster::job_filter(const char* filter, const char* job, const char* user,
                           const char* number) {
    std::optional<std::string> parts[3];
    t_job kinds[3];
    if (!job_unglom(filter, parts, kinds)) return false;
    return _ffilter(kinds[0], parts[0], job) && _ffilter(kinds[1], parts[1], user) &&
           _ffilter(kinds[2], parts[2], number);
}

bool JobMaster::job_filter(const char* filter, const char* job, const char* user,
                           unsigned long number) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%06lu", number);
    return job_filter(filter, job, user, digits);
}

bool JobMaster::job_filter(const char* filter, const char* qualifiedJob) {
    std::optional<std::string> job, user, number;
    if (!job_unglom(qualifiedJob, job, user, number)) return false;
    return job_filter(filter, job ? job->c_str() : nullptr, user ? user->c_str() : nullptr,
                      number ? number->c_str() : nullptr);
}

std::string KarnObjectMaster::obj_glom(const char* object, const char* library) {
    std::string o = object ? object : "";
    return library ? std::string(library) + "/" + o : o;
}

bool KarnObjectMaster::obj_unglom(const char* name, std::optional<std::string>& object,
                                  std::optional<std::string>& library) {
    object.reset();
    library.reset();
    std::string first, second;
    bool slash = false, quoted = false;
    const char* p = name ? name : "";
    for (; *p; ++p) {
        char c = *p;
        if (quoted) {
            first += c;
            if (c == '"') quoted = false;
            continue;
        }
        if (c == '/') {
            slash = true;
            second = p + 1;
            break;
        }
        if (std::isspace(static_cast<unsigned char>(c))) continue;
        if (c == '"') quoted = true;
        first += c;
    }
    if (first.size() > partLimit || second.size() > partLimit) return false;
    if (!slash) {
        if (!first.empty()) object = first;
        return true;
    }
    if (!second.empty()) object = second;
    if (!first.empty()) library = first;
    return true;
}
