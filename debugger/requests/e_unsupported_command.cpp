#include "requests/e_unsupported_command.h"

void E_UnsupportedCommand::work() { reply_packet().set_return_data(255, 102u); }

const E_RequestPacket& E_UnreadableRequestCommand::request_packet() const {
    throw OstrelProcessingException("The request could not be read", __FILE__, __LINE__);
}
