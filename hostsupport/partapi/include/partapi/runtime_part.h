#pragma once
// The run-time part: DVendaraPart has the part library make the part's window, hands it the
// saved values, answers attribute queries and changes through the library, and turns what
// happens to the window into part events for the component (EventRouter, VNullEvent,
// VCreateDestroyHandler).
#include "partapi/controls.h"

#include "corvel/event.h"
#include "corvel/notifier.h"

#include <string>

class VendaraPartInterface;
namespace platform::system {
class Library;
}

class EventRouter;

class VEvent : public DEvent {
 public:
  explicit VEvent(const std::string& eventName) : eventName_(eventName) {}
  const char* queryEventName() const override { return eventName_.c_str(); }
  PartObject* queryPartObject() const override { return partObject_; }
  DControl* queryDControl() const override { return partObject_ ? partObject_->getDControl() : nullptr; }
  const char* queryObjectName() const override { return objectName_.c_str(); }
  const char* queryParentObjectName() const override { return parentObjectName_.c_str(); }
  virtual const corvel::IEvent& event() const = 0;

  void setPartObject(PartObject* p) { partObject_ = p; }
  void setObjectName(const std::string& n) { objectName_ = n; }
  void setParentObjectName(const std::string& n) { parentObjectName_ = n; }

 private:
  PartObject* partObject_ = nullptr;
  std::string eventName_;
  std::string objectName_;
  std::string parentObjectName_;
};

// An event with one attribute, EVENTNAME (a string): its name.
class VNullEvent : public VEvent {
 public:
  VNullEvent(const std::string& eventName, const corvel::IEvent& windowEvent)
      : VEvent(eventName), windowEvent_(windowEvent) {}
  const corvel::IEvent& event() const override { return windowEvent_; }
  int queryAttributeValue(const char* name, const OIM_ATTR_TYPE& type, void* value) override;
  OIM_ATTR_TYPE queryAttributeType(const char* name) override;

 private:
  corvel::IEvent windowEvent_;
};

class EventRouter {
 public:
  EventRouter(const std::string& parentName, const std::string& objectName, PartObject* partObject,
              ComponentObject* component)
      : objectName_(objectName), parentName_(parentName), component_(component), partObject_(partObject) {}
  // Stamps the event; passes it to the component: every event once actions are enabled,
  // before that CREATE and DESTROY only. 0 without a component.
  int routeEvent(VEvent& event);
  void enableActions(int on) { actionsEnabled_ = on; }
  ComponentObject* queryComponentPointer() const { return component_; }
  DControl* queryDControlPointer() const { return partObject_ ? partObject_->getDControl() : nullptr; }

 private:
  std::string objectName_;
  std::string parentName_;
  ComponentObject* component_;
  PartObject* partObject_;
  int actionsEnabled_ = 0;
};

class ACreateDestroyHandler : public corvel::IHandler {
 public:
  ACreateDestroyHandler() { setHandlesWindowLifeEvents(); }
  bool dispatchHandlerEvent(corvel::IEvent& event) override;
  virtual bool create(corvel::IEvent&) { return false; }
  virtual bool destroy(corvel::IEvent&) { return false; }
};

class VCreateDestroyHandler : public ACreateDestroyHandler {
 public:
  explicit VCreateDestroyHandler(EventRouter* router) : router_(router) {}
  bool create(corvel::IEvent& event) override;
  // Routes DESTROY once; the handler handles nothing after it.
  bool destroy(corvel::IEvent& event) override;

 private:
  EventRouter* router_;
};

class DVendaraPart : public DControl,
                     public corvel::ICommandHandler,
                     public corvel::IFrameHandler,
                     public corvel::IObserver {
 public:
  DVendaraPart() = default;
  DVendaraPart(VendaraPartInterface* part, int mode) : mode_(mode), partInterface_(part) {}
  DVendaraPart(const DVendaraPart&) = delete;
  DVendaraPart& operator=(const DVendaraPart&) = delete;
  ~DVendaraPart() override;

  // Makes the window through the part library: CONSTRUCT, INITIALIZE, SET of PARTNAME,
  // PARENTNAME and each valid settable persistent attribute. The two names are not used (the
  // persistent attributes give them). The library's result, 0 without a library.
  int create(PartObject* partObject, PControl* persistent, TControl* design, const std::string& parentName,
             const std::string& objectName, unsigned long objectId, corvel::IWindow* parent,
             corvel::IWindow* owner, const platform::system::Library* partLibrary, ComponentObject* component);
  void enableActions(int on);

  operator corvel::IWindow*() const override { return window_; }
  PartObject* getPartObject() const override { return nullptr; }
  void addChild(DControl*) override {}
  int queryObjectAttributeValue(const char* name, const OIM_ATTR_TYPE& type, void* value) const override;
  int setObjectAttributeValue(const char* name, const OIM_ATTR_TYPE& type, void* value) override;
  int reserved1() override { return 0; }
  int reserved2() override { return 0; }
  void reserved3() override {}
  int reserved4() override { return 0; }
  void reserved5() override {}
  void reserved6() override {}
  int reserved7() override { return 1; }
  int reserved8() override { return 1; }
  int reserved9() override { return 0; }
  void reserved10() override {}
  void reserved11() override {}
  const char* objectName() const override { return objectName_.c_str(); }
  const char* parentName() const override { return parentName_.c_str(); }
  const char* className() const override;
  int queryObjectAttributeType(const char* name, OIM_ATTR_RW& access, OIM_ATTR_TYPE& type) const override;
  int isObjectAttributeValueValid(const char* name, OIM_ATTR_TYPE type, const void* value,
                                  unsigned long& valid) const override;
  virtual void setUserData(const std::string& text) { userData_ = text; }
  virtual std::string userData() const { return userData_; }
  virtual int validateObjectAttributeValue(const char* name, const OIM_ATTR_TYPE& type, void* value);

  bool systemCommand(corvel::ICommandEvent& event) override;
  bool closed(corvel::IFrameEvent& event) override;
  corvel::IObserver& dispatchNotificationEvent(const corvel::INotificationEvent& event) override;

 private:
  int call(const char* command, const std::string& name, std::string& text, std::int32_t& l,
           std::uint32_t& u) const;
  // Steps 1 to 5 of setting a value: 0 to go on, else the answer (-1: answer 0, do nothing).
  int checkSettable(const char* name, const OIM_ATTR_TYPE& type, void* value) const;
  bool windowAlive() const;
  bool isFrame() const;

  std::uint32_t objectId_ = 0;
  int mode_ = 0;
  corvel::IEvent windowEvent_{nullptr, 0, 0, 0};
  std::string objectName_;
  std::string parentName_;
  std::string partType_;
  std::string userData_;
  corvel::IWindow* parentWindow_ = nullptr;
  corvel::IWindow* ownerWindow_ = nullptr;
  PControl* persistentControl_ = nullptr;
  TControl* designControl_ = nullptr;
  ComponentObject* component_ = nullptr;
  const platform::system::Library* partLibrary_ = nullptr;
  VendaraPartInterface* partInterface_ = nullptr;
  corvel::IWindow* window_ = nullptr;
  EventRouter* router_ = nullptr;
  VCreateDestroyHandler* createDestroyHandler_ = nullptr;
  PkwPartInterfaceFn* entryPoint_ = nullptr;
  corvel::IStandardNotifier* observed_ = nullptr;
};
