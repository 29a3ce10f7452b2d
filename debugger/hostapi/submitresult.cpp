#include "hostapi/submitresult.h"

#include <cctype>

#include "model/dbg_exception.h"

int SubmitResult::entries() const {
    if (!xblock) return 0;
    long size = xblock->Header.BytesAvailable;
    long n = xblock->Header.EntryCount;
    if (n <= 0 || size < 12) return 0;
    // Only the entries that lie inside the block.
    long fit = (size - 12) / 12;
    return static_cast<int>(n < fit ? n : fit);
}

bool SubmitResult::text(long offset, long length, std::string& out) const {
    long size = xblock->Header.BytesAvailable;
    if (offset < 0 || length < 0 || offset > size || length > size - offset) return false;
    out.assign(reinterpret_cast<const char*>(xblock) + offset, static_cast<std::size_t>(length));
    return true;
}

long SubmitResult::qualResult() const { return entries() > 0 ? xblock->results()[0].Value1 : 0; }

std::string SubmitResult::evalResult() const {
    std::string out;
    int groups = entries() / 4;
    const TE_RESULTS_T* r = entries() ? xblock->results() : nullptr;
    for (int k = 0; k < groups; ++k) {
        const TE_RESULTS_T& expr = r[4 * k + 1];
        const TE_RESULTS_T& value = r[4 * k + 2];
        std::string e, v;
        text(expr.Value1, expr.Value2, e);
        text(value.Value1, value.Value2, v);
        std::size_t cut = 0;
        while (cut < v.size() && std::isprint(static_cast<unsigned char>(v[cut]))) ++cut;
        v.resize(cut);
        out += e + " = " + v + "\n";
    }
    return out;
}

SourcePosition SubmitResult::breakResult() const {
    int n = entries();
    if (n > 0) {
        const TE_RESULTS_T* r = xblock->results();
        if (r[0].Kind == _TE_kBreakR) {
            long m = r[0].Value1;
            if (m >= n) m = n - 1;
            for (long i = m; i >= 1; --i)
                if (r[i].Kind == _TE_kBreakPositionR) return SourcePosition(nullptr, r[i].Value1, 1);
        }
    }
    throw InternalErrorException("expected _TE_kBreakR", __FILE__, __LINE__);
}
