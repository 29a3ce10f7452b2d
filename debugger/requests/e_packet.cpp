#include "requests/e_packet.h"

EStdView E_IncomingPacket::read_std_view() {
    EStdView v;
    v.part_id = static_cast<std::uint16_t>(string().read_short());
    v.view_number = static_cast<std::uint16_t>(string().read_short());
    v.source_file_index = string().read_unsigned();
    v.line_number = string().read_unsigned();
    return v;
}

E_RequestPacket::E_RequestPacket(const ByteReverseVariableCommandString& string)
    : E_IncomingPacket(string) {
    ByteReverseVariableCommandString header(string);
    header.seek(0);
    type_ = header.read_unsigned();
    length_ = header.read_unsigned();
}
