// The multi-file search dialog and the progress window of its runs.
#include "dialogs.h"
#include "list.h"

#include "corvel/application.h"
#include "corvel/text.h"
#include "quiledit/extension.h"
#include "search/findstring.h"
#include "toolset/hostreq.h"

#include <sstream>
#include <thread>

namespace qxlist {
namespace {
using corvel::cp1252ToUtf8;
using corvel::utf8ToCp1252;

// Drops the first word of a QUERY answer and the blank after it: "DIRECTORY /src" gives "/src",
// and an answer without a blank gives an empty text.
std::string rest(const std::string& answer) {
  auto blank = answer.find(' ');
  return blank == std::string::npos ? std::string() : answer.substr(blank + 1);
}

// The host alias list: the names after the first one ("LOCAL").
std::vector<std::string> aliasNames() {
  std::vector<std::string> out;
  // AdeAlias packs the names one after another, each ended by a NUL, so p steps over a name and
  // its NUL per turn. The buffer is zeroed and one byte longer than the size constant, so an empty
  // name ends the walk where the filled part ends.
  char buffer[ADE_ALIAS_BUFFER_SIZE + 1] = {};
  const int n = AdeAlias(0, 0, buffer);
  const char* p = buffer;
  for (int i = 0; i < n && *p; ++i) {
    std::string name = p;
    p += name.size() + 1;
    if (i > 0) out.push_back(name);
  }
  return out;
}
}  // namespace

// Owns the controls for the life of the dialog. The canvases are declared before the controls
// placed on them: members are destroyed in reverse order, so a child goes before its parent
// canvas. shownGroup owns nothing; it points at local, host or parts, and is null until the first
// serverChanged().
struct SearchDialog::Controls {
  template <class T>
  using P = std::unique_ptr<T>;
  P<corvel::IMultiCellCanvas> top, local, host, parts, columns;
  std::vector<P<corvel::IStaticText>> labels;
  P<corvel::IComboBox> server, string;
  P<corvel::IEntryField> directory, files, events, library, file, member, project, group, names, types;
  P<corvel::ICheckBox> subdirs, matchCase;
  P<corvel::IRadioButton> whole, range, from;
  P<corvel::ISpinButton> start, end, column;
  corvel::IMultiCellCanvas* shownGroup = nullptr;
};

// Builds the local, host and part groups together, whichever is shown, so fill() and fields() can
// reach their controls at any time and a change of server only swaps canvases. The swap loses no
// text typed in a group that is hidden.
SearchDialog::SearchDialog(listwindow* owner) : ListDialog(1020, owner, nullptr, 1246), c_(std::make_unique<Controls>()) {
  Controls& c = *c_;
  corvel::IMultiCellCanvas* client = &canvas();
  auto group = [&](unsigned long id) { return std::make_unique<corvel::IMultiCellCanvas>(id, client, client); };
  c.top = group(1060);
  c.local = group(1061);
  c.host = group(1062);
  c.parts = group(1063);
  c.columns = group(1064);
  // The canvas cell gets a bare pointer, so the text has to stay owned by c.labels.
  auto label = [&](corvel::IMultiCellCanvas* g, unsigned long id, unsigned long text, unsigned long col,
                   unsigned long row) {
    c.labels.push_back(std::make_unique<corvel::IStaticText>(id, g, client));
    c.labels.back()->setText(cp1252ToUtf8(listText(text)));
    g->addToCell(c.labels.back().get(), col, row);
  };
  // Puts the field in column 2, beside its label in column 1. The caller must keep the returned
  // pointer, since the cell does not own the field.
  auto entry = [&](corvel::IMultiCellCanvas* g, unsigned long id, unsigned long limit, unsigned long row) {
    auto e = std::make_unique<corvel::IEntryField>(id, g, client);
    e->setLimit(limit);
    g->addToCell(e.get(), 2, row);
    return e;
  };
  // Group titles: a text above each target group.
  label(c.local.get(), 1065, 1278, 1, 1);
  label(c.host.get(), 1066, 1279, 1, 1);
  label(c.parts.get(), 1067, 1280, 1, 1);
  label(c.columns.get(), 1068, 1257, 1, 1);

  label(c.top.get(), 1021, 1247, 1, 1);
  c.server = std::make_unique<corvel::IComboBox>(1022, c.top.get(), client, corvel::IRectangle(),
                                                 visible | tabStop | corvel::IComboBox::readOnlyDropDownType);
  c.top->addToCell(c.server.get(), 2, 1);
  label(c.top.get(), 1023, 1260, 1, 2);
  c.string = std::make_unique<corvel::IComboBox>(1024, c.top.get(), client);
  c.string->setLimit(250);
  c.top->addToCell(c.string.get(), 2, 2);

  label(c.local.get(), 1031, 1255, 1, 2);
  c.directory = entry(c.local.get(), 1032, 259, 2);
  label(c.local.get(), 1033, 1256, 1, 3);
  c.files = entry(c.local.get(), 1034, 259, 3);
  label(c.local.get(), 1058, 1277, 1, 4);
  c.events = entry(c.local.get(), 1059, 259, 4);
  c.subdirs = std::make_unique<corvel::ICheckBox>(1057, c.local.get(), client);
  c.subdirs->setText(cp1252ToUtf8(listText(1284)));
  c.local->addToCell(c.subdirs.get(), 2, 5);

  label(c.host.get(), 1027, 1249, 1, 2);
  // The limit of 10 here and of 32 for project and group equals the longest plain name that
  // validHostName and validProjectName accept. The part names and types get 250 because each field
  // holds a list of words, which buildPartSearch splits.
  c.library = entry(c.host.get(), 1028, 10, 2);
  label(c.host.get(), 1025, 1248, 1, 3);
  c.file = entry(c.host.get(), 1026, 10, 3);
  label(c.host.get(), 1029, 1250, 1, 4);
  c.member = entry(c.host.get(), 1030, 250, 4);

  label(c.parts.get(), 1035, 1251, 1, 2);
  c.project = entry(c.parts.get(), 1036, 32, 2);
  label(c.parts.get(), 1037, 1252, 1, 3);
  c.group = entry(c.parts.get(), 1038, 32, 3);
  label(c.parts.get(), 1039, 1253, 1, 4);
  c.names = entry(c.parts.get(), 1040, 250, 4);
  label(c.parts.get(), 1041, 1254, 1, 5);
  c.types = entry(c.parts.get(), 1042, 250, 5);

  auto radio = [&](unsigned long id, unsigned long text, unsigned long row) {
    auto r = std::make_unique<corvel::IRadioButton>(id, c.columns.get(), client);
    r->setText(cp1252ToUtf8(listText(text)));
    c.columns->addToCell(r.get(), 1, row);
    return r;
  };
  auto spin = [&](unsigned long id, long initial, unsigned long col, unsigned long row) {
    auto s = std::make_unique<corvel::ISpinButton>(id, c.columns.get(), client);
    // fill() tests stored columns against these same bounds, so a change of the range has to be
    // made in both places.
    s->setRange(1, 2500);
    s->spinTo(initial);
    c.columns->addToCell(s.get(), col, row);
    return s;
  };
  c.whole = radio(1047, 1282, 2);
  c.range = radio(1048, 1258, 3);
  c.start = spin(1049, 1, 2, 3);
  label(c.columns.get(), 1050, 1259, 3, 3);
  c.end = spin(1051, 80, 4, 3);
  c.from = radio(1052, 1288, 4);
  c.column = spin(1053, 1, 2, 4);
  label(c.columns.get(), 1054, 1259, 3, 4);
  label(c.columns.get(), 1055, 1283, 4, 4);
  c.matchCase = std::make_unique<corvel::ICheckBox>(1056, client, client);
  c.matchCase->setText(cp1252ToUtf8(listText(1281)));

  addOk(1230).setDefault();
  addCancel();
  addHelp();

  // The entry's form selects the kind of search: an alias H1 is listed as "<H1>" for a host file
  // search and as "<H1/KVD>" for a part search. serverChanged(), fields() and updateControls()
  // test for exactly these forms.
  c.server->addAsLast("<LOCAL>");
  for (const auto& n : aliasNames()) {
    c.server->addAsLast("<" + n + ">");
    c.server->addAsLast("<" + n + "/KVD>");
  }
  c.server->select(0);
  const std::vector<std::string> history = splitNames(owner->search.searchHistory);
  if (!history.empty()) c.string->setText(cp1252ToUtf8(history.front()));
  for (const auto& h : history) c.string->addAsLast(cp1252ToUtf8(h));
  // Starting values only: openSearchDialog calls fill() next, which overwrites them with the
  // window's stored state.
  c.files->setText("*");
  c.events->setText("VANTFIND.EVT");
  c.library->setText("*LIBL");
  c.member->setText("*ALL");
  c.names->setText("*ALL");
  c.types->setText("*ALL");

  client->addToCell(c.top.get(), 2, 2);
  client->addToCell(c.columns.get(), 2, 6);
  client->addToCell(c.matchCase.get(), 2, 8);
  client->addToCell(&buttons(), 2, 10);
  // The even rows hold the contents and these odd rows are the gaps between them. Row 4 is left
  // free here, because serverChanged() places the group of the selected server there.
  for (unsigned long row : {3ul, 5ul, 7ul, 9ul}) client->setRowHeight(row, 10);
  client->setColumnWidth(2, 0, true);
  c.host->hide();
  c.parts->hide();
  c.local->hide();

  updateControls();
  serverChanged();
  c.whole->select();
  columnModeChanged(1047);
  sizeToCanvas();
  c.string->setFocus();
}

// Defaulted here, where Controls is a complete type, as the deletion of c_ requires.
SearchDialog::~SearchDialog() = default;

std::string SearchDialog::serverEntry() const { return utf8ToCp1252(c_->server->text()); }

void SearchDialog::fill(const SearchState& s) {
  Controls& c = *c_;
  c.string->setText(cp1252ToUtf8(s.searchString));
  c.directory->setText(cp1252ToUtf8(s.searchDirectory));
  c.files->setText(cp1252ToUtf8(s.searchFiles));
  c.events->setText(cp1252ToUtf8(s.searchEventsFile));
  c.subdirs->select(s.searchSubdirectories != 0);
  c.library->setText(cp1252ToUtf8(s.hostLibrary));
  c.file->setText(cp1252ToUtf8(s.hostFile));
  c.member->setText(cp1252ToUtf8(s.hostMember));
  c.project->setText(cp1252ToUtf8(s.partProject));
  c.group->setText(cp1252ToUtf8(s.partGroup));
  c.names->setText(cp1252ToUtf8(s.partNames));
  c.types->setText(cp1252ToUtf8(s.partTypes));
  // A stored column outside the spin range leaves the button as it is. A fresh state has columnEnd
  // -1, so the end column stays at the 80 set by the constructor.
  auto inRange = [](int v) { return v >= 1 && v <= 2500; };
  if (inRange(s.columnStart)) c.start->spinTo(s.columnStart);
  if (inRange(s.columnEnd)) c.end->spinTo(s.columnEnd);
  if (inRange(s.columnFrom)) c.column->spinTo(s.columnFrom);
  const unsigned long radioId = s.columnMode == 2 ? 1048 : s.columnMode == 3 ? 1052 : 1047;
  (radioId == 1048 ? *c.range : radioId == 1052 ? *c.from : *c.whole).select();
  columnModeChanged(radioId);
  c.matchCase->select(s.caseSensitive != 0);
  // The list shows servers in angle brackets, so "LOCAL" is looked up as "<LOCAL>". A server that
  // is not listed leaves the selection alone, which in a new dialog is the first entry.
  // serverChanged() then brings the shown group in line with whatever is selected.
  const long at = c.server->locateText(cp1252ToUtf8("<" + s.searchServer + ">"));
  if (at != corvel::IComboBox::notFound) c.server->select(at);
  serverChanged();
  updateControls();
}

SearchState SearchDialog::fields() const {
  const Controls& c = *c_;
  // Starts from the window's state, because only the fields of the selected kind of search are
  // read below. The values of the other two kinds carry over from earlier runs.
  SearchState s = window().search;
  const std::string entry = serverEntry();
  // Takes off the angle brackets, "<H1/KVD>" becoming "H1/KVD". The size test keeps the
  // subtraction from wrapping round on an empty entry.
  s.searchServer = entry.size() >= 2 ? entry.substr(1, entry.size() - 2) : std::string();
  s.searchString = utf8ToCp1252(c.string->text());
  s.columnMode = c.range->isSelected() ? 2 : c.from->isSelected() ? 3 : 1;
  s.columnStart = static_cast<int>(c.start->value());
  s.columnEnd = static_cast<int>(c.end->value());
  s.columnFrom = static_cast<int>(c.column->value());
  s.caseSensitive = c.matchCase->isSelected() ? 1 : 0;
  if (entry == "<LOCAL>") {
    s.searchDirectory = utf8ToCp1252(c.directory->text());
    s.searchFiles = utf8ToCp1252(c.files->text());
    s.searchEventsFile = utf8ToCp1252(c.events->text());
    s.searchSubdirectories = c.subdirs->isSelected() ? 1 : 0;
  } else if (entry.find("/KVD") != std::string::npos) {
    s.partProject = utf8ToCp1252(c.project->text());
    s.partGroup = utf8ToCp1252(c.group->text());
    s.partNames = utf8ToCp1252(c.names->text());
    s.partTypes = utf8ToCp1252(c.types->text());
  } else {
    s.hostLibrary = utf8ToCp1252(c.library->text());
    s.hostFile = utf8ToCp1252(c.file->text());
    s.hostMember = utf8ToCp1252(c.member->text());
  }
  // The history: the text first, then the list's entries, at most 100 in all.
  std::vector<std::string> history{s.searchString};
  const long n = c.string->count();
  long appended = 0;
  // The top entry is skipped when it equals the text, so repeating a search does not double it:
  // with the list a, c, the text b gives b, a, c and the text a gives a, c. appended counts the
  // entries besides the text, so stopping at 99 keeps the total at 100.
  if (n > 0 && utf8ToCp1252(c.string->itemText(0)) != s.searchString) {
    history.push_back(utf8ToCp1252(c.string->itemText(0)));
    appended = 1;
  }
  for (long i = 1; i < n && appended < 99; ++i, ++appended) history.push_back(utf8ToCp1252(c.string->itemText(i)));
  std::string joined;
  for (std::size_t i = 0; i < history.size(); ++i) {
    if (i) joined += '\0';
    joined += history[i];
  }
  s.searchHistory = joined;
  return s;
}

bool SearchDialog::selected(unsigned long id) {
  if (id == 1022) {
    serverChanged();
  } else if (id == 1047 || id == 1048 || id == 1052) {
    columnModeChanged(id);
  }
  return false;
}

void SearchDialog::serverChanged() {
  Controls& c = *c_;
  const std::string entry = serverEntry();
  corvel::IMultiCellCanvas* show = entry == "<LOCAL>" ? c.local.get()
                                   : entry.find("/KVD") != std::string::npos ? c.parts.get()
                                                                              : c.host.get();
  // The groups share cell (2, 4), so the old one must leave it before the new one goes in.
  // Choosing another server of the same kind skips the swap and keeps the group in place.
  if (show != c.shownGroup) {
    if (c.shownGroup) {
      canvas().removeFromCell(c.shownGroup);
      c.shownGroup->hide();
    }
    canvas().addToCell(show, 2, 4);
    show->show();
    c.shownGroup = show;
  }
  for (auto* g : {c.local.get(), c.host.get(), c.parts.get()}) g->enable(g == show);
  updateControls();
}

void SearchDialog::columnModeChanged(unsigned long id) {
  Controls& c = *c_;
  // The start and end columns are usable only with the range button (1048), the single column only
  // with 1052. Any other id, such as 1047 for the whole line, disables them all.
  c.start->enable(id == 1048);
  c.end->enable(id == 1048);
  c.column->enable(id == 1052);
}

// Enables OK only when the search text and each text field of the selected kind of search are
// filled. Only emptiness is tested here; host names are checked by the command builders once the
// run has started.
void SearchDialog::updateControls() {
  if (!c_ || !c_->server) return;
  Controls& c = *c_;
  const std::string entry = serverEntry();
  auto filled = [](const auto& f) { return !f->text().empty(); };
  bool ok = filled(c.string);
  if (entry == "<LOCAL>")
    ok = ok && filled(c.directory) && filled(c.files) && filled(c.events);
  else if (entry.find("/KVD>") != std::string::npos)
    ok = ok && filled(c.project) && filled(c.group) && filled(c.names) && filled(c.types);
  else
    ok = ok && filled(c.library) && filled(c.file) && filled(c.member);
  // The default moves to Cancel while OK is disabled, so there is always an enabled default
  // button.
  if (auto* b = button(1)) {
    b->enable(ok);
    b->setDefault(ok);
  }
  if (auto* b = button(2)) b->setDefault(!ok);
}

void SearchDialog::ok() {
  // Brings the button up to date with the current texts first, so the test below also holds when
  // ok() is reached without a click on an enabled button.
  updateControls();
  if (auto* b = button(1); b && !b->isEnabled()) return;
  info().setText(cp1252ToUtf8(listText(1290)));
  used = fields();
  // Stored before the run, so the fields and the history are kept even if the search is stopped or
  // refused.
  window().search = used;

  // The thread works on this dialog's used, flags and outcome, so the dialog must not be
  // destroyed, nor these members be touched except through the atomics, before the join below.
  std::thread run([this] { outcome = runSearch(used, flags); });
  {
    ProgressDescription d;
    d.owner = this;
    d.texts[0] = cp1252ToUtf8(listText(1241));
    d.texts[1] = cp1252ToUtf8(listText(1290));
    d.texts[2] = " ";
    SearchProgress progress(d);
    // A host run never reads searchStopped once its command is under way, so Stop is disabled from
    // the start for every server but LOCAL.
    if (upper(used.searchServer) != "LOCAL") progress.updateStopbutton(0);
    progress.showModally();  // closes at its first tick after the run
  }
  // searchDone is set inside runSearch, before its result is assigned to outcome. Only the join
  // makes outcome complete, so it cannot be left out even though the progress window has closed.
  run.join();  // the run sets searchDone on every path
  if (isOwnerGone()) return;
  ran = true;
  finish(1);
}

void SearchDialog::ownerGone() {
  // A local run stops at its next check; a host run ends by itself, and its progress window
  // closes at the tick after it.
  SearchProgress::stopSearch(flags);
  ListDialog::ownerGone();
}

void SearchDialog::cancel() {
  // Nothing is copied to the window's state here: ok() is the only place that stores the fields,
  // so Cancel drops what was typed.
  finish(2);
  window().setFocus();
}

// ---- progress -----------------------------------------------------------------------------------

SearchProgress::SearchProgress(const ProgressDescription& d)
    : ProgressIndicator(d), flags_(&static_cast<SearchDialog*>(d.owner)->flags) {
  // The window thread stays responsive and sees the end of a run soon.
  setTimerInterval(250);
}

// Sets two flags for two readers: searchStopped is tested by the run between its steps, and the
// global one belongs to the search library, for a doSearch call in progress.
void SearchProgress::stopSearch(SearchFlags& flags) {
  flags.searchStopped = 1;
  FindStringGlobal_stopSearch = 1;
}

void SearchProgress::timerTick() {
  // The run cannot touch controls from its own thread, so it only sets flags and this tick turns
  // them into a disabled button or a closed window.
  if (flags_->stopNotPossible) updateStopbutton(0);
  if (flags_->searchDone)
    buttonEvent(2);
  else
    updateTimer();
}

bool SearchProgress::buttonEvent(int number) {
  switch (number) {
    case 0:
      stopSearch(*flags_);
      dismiss(0);
      return true;
    case 1:
      // Hides the window without stopping the run or ending the modal loop; the tick that sees
      // searchDone still dismisses it.
      hide();
      return true;
    case 2:
      // Reached from the timer when the run is over. The run has made its last test of
      // searchStopped by then, so setting it does not change the outcome.
      stopSearch(*flags_);
      dismiss(0);
      return true;
    default:
      return false;
  }
}

// ---- opening ------------------------------------------------------------------------------------

void openSearchDialog(listwindow& w) {
  // One dialog per window: a second request only brings the open one to the front.
  if (w.searchDialog) {
    w.searchDialog->setFocus();
    return;
  }
  auto d = std::make_unique<SearchDialog>(&w);
  w.searchDialog = d.get();
  // Taken before the modal loop, because w may be destroyed while the loop runs and the reference
  // alone could not tell.
  const std::weak_ptr<void> alive = w.life();
  QuilDialogUp(1);
  if (w.search.searchDirectory == " ") w.search.searchDirectory = rest(query("DIRECTORY"));
  d->fill(w.search);
  d->showModally();
  QuilDialogUp(0);
  // Copied out because the dialog is destroyed before finishSearch() loads the results into the
  // window.
  const bool ran = d->ran;
  const SearchState used = d->used;
  const SearchOutcome outcome = d->outcome;
  d.reset();
  if (alive.expired()) return;  // the window went while the dialog ran
  w.searchDialog = nullptr;
  if (ran) finishSearch(w, used, outcome);
  if (w.isVisible()) w.showWindow(true);
}

}  // namespace qxlist
