// edithost: the least editor host program. It enters the editor engine with its own command
// line and ends with the engine's answer: 0 after the editor ran and ended, 1 when help was
// shown or the request went to the editor of that instance name that already runs, 255 when
// the start failed.
extern "C" int QulMain(int argc, char** argv);

int main(int argc, char** argv) {
  int rc = QulMain(argc, argv);
  return rc < 0 ? 255 : rc;
}
