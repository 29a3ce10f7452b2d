#pragma once
// Qualified names of host jobs ("job/user/number", the number as six digits) and host objects
// ("library/object" or the object alone), and the matching of jobs against filters with
// wildcards. Every part of a host name has at most 10 characters; all comparisons ignore case.
#include <optional>
#include <string>

class JobMaster {
public:
    // The kind of one part of a job filter.
    enum t_job : int { invalid = 0, one = 1, generic = 2, all = 3 };

    // "job/user/number" with the number as six digits (an empty third part without a number).
    static std::string job_glom(const char* job, const char* user, const unsigned long* number);
    // Splits a qualified job name into its three parts (absent when empty): false for a name
    // without exactly two "/" or with a part longer than 10 characters. A null or empty name
    // gives three absent parts.
    static bool job_unglom(const char* name, std::optional<std::string>& job,
                           std::optional<std::string>& user, std::optional<std::string>& number);
    // The same with each part's kind; a part of kind invalid fails the whole split (all three
    // kinds invalid).
    static bool job_unglom(const char* name, std::optional<std::string> parts[3], t_job kinds[3]);

    // Whether the job matches the filter; a malformed filter matches nothing, an empty one
    // every job.
    static bool job_filter(const char* filter, const char* qualifiedJob);
    static bool job_filter(const char* filter, const char* job, const char* user,
                           unsigned long number);
    static bool job_filter(const char* filter, const char* job, const char* user,
                           const char* number);

    static t_job _interpret(const std::optional<std::string>& part);
    // Whether one value matches one filter part of the given kind; an unknown kind raises
    // OstrelProcessingException "Bad Filter Spec".
    static bool _ffilter(int kind, const std::optional<std::string>& filterPart,
                         const char* value);
    // White space off both ends; an empty result is absent.
    static std::optional<std::string> _trim(const std::string& text);
};

class KarnObjectMaster {
public:
    // "library/object", or the object alone without a library.
    static std::string obj_glom(const char* object, const char* library);
    // Splits "library/object" or "object": white space outside double quotes is dropped,
    // quoted stretches kept as they stand. False (both outputs absent) when a part is longer
    // than 10 characters.
    static bool obj_unglom(const char* name, std::optional<std::string>& object,
                           std::optional<std::string>& library);
    static std::optional<std::string> _trim(const std::string& text) {
        return JobMaster::_trim(text);
    }
};
