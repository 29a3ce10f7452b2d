// A function the back library lacks, for a front that expects it there.
namespace toy {
int notInBack() { return 1; }
}  // namespace toy
