// The tests' sample log: a short evening on 20 m FT8, from the log of W2XYZ, who worked K1ABC;
// the lines the program keeps of it for K1ABC; and the two ways WSJT-X ends its lines.
#pragma once

#include <string>
#include <vector>

inline const std::vector<std::string> EveningLog = {
    "241203_184500    14.074 Rx FT8    -12  0.2 1234 CQ K1ABC FN42",
    "241203_184515    14.074 Tx FT8      0  0.0 1500 K1ABC W2XYZ FN31",
    "241203_184530    14.074 Rx FT8    -08  0.1 1234 W2XYZ K1ABC -08",
    "241203_184530    14.074 Rx FT8    -15  0.3 1810 CQ DL1QRS JO62",
    "241203_184545    14.074 Tx FT8      0  0.0 1500 K1ABC W2XYZ R-10",
    "241203_184600    14.074 Rx FT8    -09  0.1 1234 W2XYZ K1ABC RR73",
    "241203_184615    14.074 Rx FT8    -11  0.2 1611 CQ DX K1ABC FN42",
    "241203_184630    14.074 Rx FT8    -07  0.2 1234 k1abc w2xyz 73",
};
// The lines of EveningLog for K1ABC: its own CQ call and the lower-case line are left out.
inline const std::vector<std::string> EveningLinesForK1ABC = {
    EveningLog[1], EveningLog[2], EveningLog[4], EveningLog[5], EveningLog[6],
};

// The lines, each ended by the line end.
inline std::string WithLineEnds(const std::vector<std::string>& lines, const std::string& end) {
    std::string text;
    for (const std::string& line : lines)
        text += line + end;
    return text;
}
// As the Windows WSJT-X writes its log.
inline std::string WithCrLf(const std::vector<std::string>& lines) {
    return WithLineEnds(lines, "\r\n");
}
// As WSJT-X writes its log on Linux and macOS.
inline std::string WithLf(const std::vector<std::string>& lines) {
    return WithLineEnds(lines, "\n");
}
