#pragma once
// The keystroke recorder: the keys a user presses become statements of a macro file,
// RECORD.QL, which RECORD PLAY runs. While RECORD.QL is open in the editor the recording goes
// into that document instead of the file.
#include "quiledit/records.h"

#include <cstdio>
#include <string>

// Results of the recorder's operations.
enum : int {
  REC_NOTRECORDING = -20, REC_PLAYFAILED = -21, REC_RECORDING = -22, REC_NORECORDING = -23,
  REC_BADWORD = -24, REC_NOTHINGTOPLAY = -25,
};

struct KeyRecorder {
  int32_t recording = 0;
  Document* document = nullptr;  // RECORD.QL open in the editor; its first view shows it
  std::string fileNameText;      // empty until first needed
  std::FILE* file = nullptr;
  int32_t typingPending = 0;
  int32_t hasRecordingFlag = 0;  // a recording was started since the editor started

  int isRecording() const { return recording; }
  int hasRecording() const { return hasRecordingFlag; }
  // The recording document, none when it went away.
  Document* view() const;
  void setView(Document* d) { document = d; }
  const char* fileName();
  int start();
  int resume();
  int stop();
  int play(DocView* view);
  int recordKey(DocView* view, int key);
  int writeLine(const char* text);
  int openFile(int mode);
  void writeHeader();
  void closeFile();

  ~KeyRecorder() { closeFile(); }
};

// The recorder of the editor, created on first use.
KeyRecorder* lexkeyrecorder();
// Ends the recorder when the editor ends.
void lexfreekeyrecorder();

extern "C" int qlrecord(DocView* view, char* parameters);
