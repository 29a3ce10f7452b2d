#include "model/message_box.h"

#include <exception>
#include <thread>

#include "corvel/application.h"
#include "corvel/dialogs.h"

namespace dbgreq {

int showMessageBox(corvel::IWindow* owner, const std::string& title, const std::string& text,
                   unsigned style) {
    unsigned layerStyle = style & 0x3FFu;
    auto show = [&]() -> int {
        corvel::IMessageBox box(owner);
        box.setTitle(title);
        return box.show(text, layerStyle);
    };
    // On the window thread itself the layer runs the box in a nested loop; anywhere else the
    // box gets a thread of its own and the caller waits for it to close.
    if (corvel::IApplication::isWindowThread()) return show();
    int answer = 0;
    std::exception_ptr failed;
    std::thread t([&] {
        try {
            answer = show();
        } catch (...) {
            failed = std::current_exception();
        }
    });
    t.join();
    if (failed) std::rethrow_exception(failed);
    return answer;
}

}  // namespace dbgreq
