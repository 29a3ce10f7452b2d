#pragma once
// The executable-line table of a registered view: one element per view line from the first,
// whose first byte is '1' when a breakpoint or a step can stop on that line.
class ViewLineInfo {
public:
    // Takes the elements (allocated with malloc, released with free), then checks itself: a
    // failed invariant is reported and raises InternalErrorException.
    ViewLineInfo(long startLine, long numElements, long elementLength, char* elements);
    ~ViewLineInfo();
    ViewLineInfo(const ViewLineInfo&) = delete;
    ViewLineInfo& operator=(const ViewLineInfo&) = delete;

    // A line outside the table raises RangeErrorEcp (line, 1).
    bool LineExecutable(const long line) const;
    // Whether any of count lines from first is executable; a count below 1 or a range leaving
    // the table raises RangeErrorEcp (first, count).
    bool RangeExecutable(const long first, const long count) const;

    long startLine() const { return xstartLine; }
    long numElements() const { return xnumElements; }

private:
    void coherenceCheck(const char* file, long line) const;

    long xstartLine;
    long xnumElements;
    long xelementLength;
    char* xElement;
};
