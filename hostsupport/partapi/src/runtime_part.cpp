/*
 * Runs a part's live window through one function exported by its part library, which takes a
 * command word such as CONSTRUCT, SET or GET and passes results back through its arguments.
 * DVendaraPart::create has to run first: it finds that function, has the window built, attaches
 * handlers and an observer, and applies the saved values. Later attribute calls are checked
 * against the design control and then sent to the library. In the other direction, window
 * creation, destruction and notifications become named events, which the router labels and hands
 * to the component.
 */
#include "partapi/runtime_part.h"

#include "partapi/part_interface.h"
#include "partapi/parts.h"
#include "platform/system/library.h"

#include "corvel/application.h"
#include "corvel/window.h"

#include <algorithm>
#include <cstring>
#include <string>

// ---- Events --------------------------------------------------------------------------------------

int VNullEvent::queryAttributeValue(const char* name, const OIM_ATTR_TYPE& type, void* value) {
  // EVENTNAME is the one attribute on offer. value must point to a std::string, and it is left
  // alone when 0 is returned.
  if (!name || std::strcmp(name, "EVENTNAME") != 0 || type != OIM_STRING || !value) return 0;
  *static_cast<std::string*>(value) = queryEventName();
  return 1;
}

OIM_ATTR_TYPE VNullEvent::queryAttributeType(const char* name) {
  return name && std::strcmp(name, "EVENTNAME") == 0 ? OIM_STRING : 0;
}

int EventRouter::routeEvent(VEvent& event) {
  event.setParentObjectName(parentName_);
  event.setObjectName(objectName_);
  event.setPartObject(partObject_);
  if (!component_) return 0;
  // Any setting other than 1 counts as off. CREATE and DESTROY still go through then, so the
  // component can follow the life of the window.
  if (actionsEnabled_ == 1) return component_->receiveEvent(event);
  const std::string name = event.queryEventName();
  if (name == "CREATE" || name == "DESTROY") return component_->receiveEvent(event);
  return 0;
}

bool ACreateDestroyHandler::dispatchHandlerEvent(corvel::IEvent& e) {
  if (e.eventId() == corvel::IEvent::windowCreated) return create(e);
  if (e.eventId() == corvel::IEvent::windowDestroyed) return destroy(e);
  return false;
}

bool VCreateDestroyHandler::create(corvel::IEvent& e) {
  if (router_) {
    VNullEvent ev("CREATE", e);
    router_->routeEvent(ev);
  }
  e.setResult(1);
  return true;
}

bool VCreateDestroyHandler::destroy(corvel::IEvent& e) {
  if (router_) {
    VNullEvent ev("DESTROY", e);
    router_->routeEvent(ev);
  }
  e.setResult(1);
  disable();
  return true;
}

// ---- The run-time part ---------------------------------------------------------------------------

namespace {
bool holds(const corvel::IHandler& h, corvel::IWindow* w) {
  const auto& ws = h.windows();
  return w && std::find(ws.begin(), ws.end(), w) != ws.end();
}
}  // namespace

// The window's handlers forget a window that is destroyed: one no longer held went with its
// parent, and is not deleted again.
bool DVendaraPart::windowAlive() const { return holds(static_cast<const corvel::ICommandHandler&>(*this), window_); }

bool DVendaraPart::isFrame() const { return partInterface_ && partInterface_->isFrameWindow(); }

DVendaraPart::~DVendaraPart() {
  // Asked once, before anything is undone: windowAlive looks in the command handler's window list,
  // and stopHandlingEventsFor below ends that link. Asked afterwards it would say no, and the
  // window would not be deleted.
  const bool alive = windowAlive();
  if (createDestroyHandler_) {
    if (alive && holds(*createDestroyHandler_, window_)) createDestroyHandler_->stopHandlingEventsFor(window_);
    delete createDestroyHandler_;
  }
  if (alive) {
    if (observed_) observed_->removeObserver(*this);
    if (isFrame()) IFrameHandler::stopHandlingEventsFor(window_);
    ICommandHandler::stopHandlingEventsFor(window_);
  }
  // The handler that uses the router is already deleted and the observer is off a living window,
  // so deleting the window last does not send events to a deleted router.
  delete router_;
  if (alive) delete window_;
}

int DVendaraPart::call(const char* command, const std::string& name, std::string& text, std::int32_t& l,
                       std::uint32_t& u) const {
  // The library can write to what it is handed, as CONSTRUCT does with the window, so it gets
  // copies here; only text, l and u carry results back. Callers must have checked entryPoint_.
  std::string type = partType_, cmd = command, attribute = name;
  corvel::IWindow* parent = window_ ? window_->parent() : parentWindow_;
  corvel::IWindow* part = window_;
  return entryPoint_(type, cmd, parent, part, attribute, text, l, u);
}

int DVendaraPart::create(PartObject* partObject, PControl* persistent, TControl* design, const std::string&,
                         const std::string&, unsigned long objectId, corvel::IWindow* parent,
                         corvel::IWindow* owner, const platform::system::Library* partLibrary,
                         ComponentObject* component) {
  persistentControl_ = persistent;
  designControl_ = design;
  objectId_ = static_cast<std::uint32_t>(objectId);
  parentWindow_ = parent;
  ownerWindow_ = owner;
  component_ = component;
  partLibrary_ = partLibrary;
  // A return of 0 does not prove that a window exists: it also comes from here and, further down,
  // from a CONSTRUCT that makes none.
  if (!partLibrary_ || !persistent) return 0;
  entryPoint_ = partLibrary_->entryAs<PkwPartInterfaceFn>(kPkwPartInterfaceName);
  if (!entryPoint_) throw corvel::IAccessError("Toolkit error: the part library has no PkwPartInterface");
  auto* saved = static_cast<PVendaraPart*>(persistent);

  if (mode_ == 0) {
    // Bottom-up to the window system's top-down coordinate.
    for (unsigned long i = 1; i <= saved->numberOfPersistentAttributes(); ++i) {
      VendaraPartAttribute* a = saved->persistentAttribute(i);
      if (a->name() != "BOTTOM") continue;
      // A parent 600 high and a BOTTOM of 100 give 500, which replaces the value in the saved
      // part. Frames are measured against the desktop, other parts against their parent, and
      // without a parent the height counts as 0.
      int h = isFrame() ? corvel::IWindow::desktopWindow()->size().height : (parent ? parent->size().height : 0);
      a->setLongValue(h - a->longValue());
      break;
    }
  }
  VendaraPartAttribute* id = saved->persistentAttribute(3);
  VendaraPartAttribute* version = saved->persistentAttribute(4);
  // CONSTRUCT gets the object id in u and the version in l; a missing attribute is sent as 0.
  std::uint32_t u = id ? id->unsignedLongValue() : 0;
  std::int32_t l = version ? static_cast<std::int32_t>(version->unsignedLongValue()) : 0;
  partType_ = saved->partType();

  std::string type = partType_, command = "CONSTRUCT", name, text;
  corvel::IWindow* parentArg = parent;
  corvel::IWindow* made = owner;
  window_ = nullptr;
  // CONSTRUCT hands the owner window and takes the new window back in the same argument.
  int rc = entryPoint_(type, command, parentArg, made, name, text, l, u);
  if (rc != 0) return rc;
  // An unchanged argument means that no window was made. Without this test the owner would be
  // taken for the part's own window and deleted with it.
  if (!made || made == owner) return 0;
  window_ = made;
  command = "INITIALIZE";
  rc = entryPoint_(type, command, parentArg, made, name, text, l, u);

  l = 0;
  u = 0;
  // The two names are sent whatever their access, and they must be read before the router is built
  // from them.
  for (unsigned long i = 1; i <= 2; ++i) {
    VendaraPartAttribute* a = saved->persistentAttribute(i);
    if (!a) continue;
    std::string n = a->name(), t = a->stringValue();
    (i == 1 ? objectName_ : parentName_) = t;
    command = "SET";
    entryPoint_(type, command, parentArg, made, n, t, l, u);
  }

  router_ = new EventRouter(parentName_, objectName_, partObject, component);
  // A window that is no notifier leaves observed_ null. The hooks go on before the remaining
  // values are set, so notifications caused by those values can already be routed.
  if ((observed_ = dynamic_cast<corvel::IStandardNotifier*>(window_))) observed_->addObserver(*this);
  ICommandHandler::handleEventsFor(window_);
  if (isFrame()) IFrameHandler::handleEventsFor(window_);
  createDestroyHandler_ = new VCreateDestroyHandler(router_);
  createDestroyHandler_->handleEventsFor(window_);

  // Starts at 5 because the first four were used above. Each attribute fills the one variable of
  // its type; the others stay empty or 0.
  for (unsigned long i = 5; i <= saved->numberOfPersistentAttributes(); ++i) {
    VendaraPartAttribute* a = saved->persistentAttribute(i);
    if (!a->isValid() || !a->isSettable()) continue;
    std::string n = a->name(), t;
    std::int32_t lv = 0;
    std::uint32_t uv = 0;
    if (a->type() == OIM_LONG) lv = a->longValue();
    if (a->type() == OIM_UNSIGNEDLONG) uv = a->unsignedLongValue();
    if (a->type() == OIM_STRING) t = a->stringValue();
    command = "SET";
    rc = entryPoint_(type, command, parentArg, made, n, t, lv, uv);
  }
  // This is the answer to the last SET, or to INITIALIZE when the loop set nothing.
  return rc;
}

void DVendaraPart::enableActions(int on) {
  if (router_) router_->enableActions(on);
}

const char* DVendaraPart::className() const { return designControl_ ? designControl_->getClassName() : nullptr; }

int DVendaraPart::queryObjectAttributeType(const char* name, OIM_ATTR_RW& access, OIM_ATTR_TYPE& type) const {
  return designControl_ ? designControl_->queryObjectAttributeType(name, access, type) : PARTRC_NOATTRIBUTE;
}

int DVendaraPart::isObjectAttributeValueValid(const char* name, OIM_ATTR_TYPE type, const void* value,
                                              unsigned long& valid) const {
  return designControl_ ? designControl_->isObjectAttributeValueValid(name, type, value, valid) : PARTRC_NOATTRIBUTE;
}

int DVendaraPart::queryObjectAttributeValue(const char* name, const OIM_ATTR_TYPE& type, void* value) const {
  if (!designControl_) return PARTRC_NOATTRIBUTE;
  OIM_ATTR_RW access = 0;
  OIM_ATTR_TYPE declared = 0;
  // Goes on only with PARTRC_DONE, which therefore has to be 0. TVendaraPart refuses a null name
  // here, before n is built from it.
  if (int rc = designControl_->queryObjectAttributeType(name, access, declared)) return rc;
  if (access != OIM_GETTABLE && access != OIM_GETSET) return PARTRC_NOACCESS;
  if (declared != type) return PARTRC_TYPEMISMATCH;
  // Without a window or a place for the value the code is still PARTRC_DONE, but nothing is
  // written.
  if (!entryPoint_ || !window_ || !value) return PARTRC_DONE;
  const std::string n = name;
  if (n == "USERDATA" || n == "PARTNAME" || n == "PARENTNAME") {
    *static_cast<std::string*>(value) = n == "USERDATA" ? userData_ : n == "PARTNAME" ? objectName_ : parentName_;
    return PARTRC_DONE;
  }
  std::string text;
  std::int32_t l = 0;
  std::uint32_t u = 0;
  int rc = call("GET", n, text, l, u);
  if (rc == 0) {
    if (type == OIM_LONG) *static_cast<std::int32_t*>(value) = l;
    if (type == OIM_UNSIGNEDLONG) *static_cast<std::uint32_t*>(value) = u;
    if (type == OIM_STRING) *static_cast<std::string*>(value) = text;
  }
  return rc;
}

int DVendaraPart::checkSettable(const char* name, const OIM_ATTR_TYPE& type, void* value) const {
  // Returns 0 when the value may go to the library, a positive code for a refusal, and -1 when
  // there is nothing to do, which both callers turn into PARTRC_DONE. Refusals come before the
  // null test: with a TVendaraPart, a null value gives PARTRC_INVALIDVALUE on an attribute with a
  // list or a numeric range, but -1 on an unrestricted one.
  if (!designControl_) return -1;
  OIM_ATTR_RW access = 0;
  OIM_ATTR_TYPE declared = 0;
  if (designControl_->queryObjectAttributeType(name, access, declared)) return PARTRC_NOATTRIBUTE;
  if (access != OIM_SETTABLE && access != OIM_GETSET) return PARTRC_NOACCESS;
  if (declared != type) return PARTRC_TYPEMISMATCH;
  unsigned long valid = 0;
  if (designControl_->isObjectAttributeValueValid(name, type, value, valid) || !valid) return PARTRC_INVALIDVALUE;
  if (!entryPoint_ || !window_ || !value) return -1;
  return 0;
}

namespace {
// Fills only the variable that fits type, so the caller must clear the others first. value must
// not be null, which checkSettable has ruled out by then.
void valuesOf(const OIM_ATTR_TYPE& type, void* value, std::string& text, std::int32_t& l, std::uint32_t& u) {
  if (type == OIM_LONG) l = *static_cast<std::int32_t*>(value);
  if (type == OIM_UNSIGNEDLONG) u = *static_cast<std::uint32_t*>(value);
  if (type == OIM_STRING) text = *static_cast<std::string*>(value);
}
}  // namespace

int DVendaraPart::setObjectAttributeValue(const char* name, const OIM_ATTR_TYPE& type, void* value) {
  int rc = checkSettable(name, type, value);
  if (rc) return rc < 0 ? PARTRC_DONE : rc;
  if (std::strcmp(name, "USERDATA") == 0) {
    userData_ = *static_cast<std::string*>(value);
    return PARTRC_DONE;
  }
  std::string text;
  std::int32_t l = 0;
  std::uint32_t u = 0;
  valuesOf(type, value, text, l, u);
  call("SET", name, text, l, u);  // the library's answer is not reported
  return PARTRC_DONE;
}

int DVendaraPart::validateObjectAttributeValue(const char* name, const OIM_ATTR_TYPE& type, void* value) {
  int rc = checkSettable(name, type, value);
  if (rc) return rc < 0 ? PARTRC_DONE : rc;
  if (std::strcmp(name, "USERDATA") == 0) return PARTRC_DONE;
  std::string text;
  std::int32_t l = 0;
  std::uint32_t u = 0;
  valuesOf(type, value, text, l, u);
  // Unlike with SET, the library's answer is the result.
  return call("VALIDATE", name, text, l, u);
}

corvel::IObserver& DVendaraPart::dispatchNotificationEvent(const corvel::INotificationEvent& n) {
  if (!router_ || !partInterface_ || !n.notificationId()) return *this;
  std::string key = n.notificationId();
  const VendaraPartEvent* matched = nullptr;
  for (unsigned long i = 1; i <= partInterface_->numberOfEvents() && !matched; ++i)
    if (partInterface_->event(i)->id() == key) matched = partInterface_->event(i);
  if (partInterface_->numberOfEvents() == 0) return *this;
  // In mode 1 every notification is routed under its id, with the event name added on a match: id
  // "X" for event SAVE gives "X SAVE". In other modes only a match is routed, as "SAVE". A part
  // that declares no events routes nothing in either case.
  if (mode_ == 1) {
    if (matched) key += " " + matched->name();
    VNullEvent ev(key, windowEvent_);
    router_->routeEvent(ev);
  } else if (matched) {
    VNullEvent ev(matched->name(), windowEvent_);
    router_->routeEvent(ev);
  }
  return *this;
}

bool DVendaraPart::closed(corvel::IFrameEvent&) {
  // The notification needs a notifier as its source, and own serves when the window is none. The
  // close event is routed before the component is told, and no member is touched after
  // partWindowClosed.
  corvel::IStandardNotifier own;
  corvel::IStandardNotifier& from = observed_ ? *observed_ : own;
  dispatchNotificationEvent(corvel::INotificationEvent("IFrameWindow::close", from));
  if (component_) component_->partWindowClosed(this);
  return true;
}

bool DVendaraPart::systemCommand(corvel::ICommandEvent& e) {
  // The base handler's answer is dropped, and false goes back for every system command.
  ICommandHandler::systemCommand(e);
  return false;
}
