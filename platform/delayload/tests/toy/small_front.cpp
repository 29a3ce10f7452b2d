// A front of its own for the load failures: a real function and the stubs of the toy back.
namespace toy {
int smallFront() { return 1; }
}  // namespace toy
