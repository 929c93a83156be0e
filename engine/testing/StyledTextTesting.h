// A styled label's layout as one line of text for test tables: "text@x,y" per run, runs of a
// line joined by " ", lines by " / ".
#pragma once

#include "widgets/LabelStyle.h"

#include <sstream>
#include <string>

namespace Ovra::Testing {

inline std::string layoutOf(const LabelStyle& styled)
{
    std::ostringstream out;
    for (int i = 0; i < styled.getLines().size(); ++i) {
        if (i > 0)
            out << " / ";
        const LabelStyle::RunList& line = styled.getLines()[i];
        for (int k = 0; k < line.size(); ++k)
            out << (k > 0 ? " " : "") << line[k]->getText() << "@" << line[k]->getX() << ","
                << line[k]->getY();
    }
    return out.str();
}

} // namespace Ovra::Testing
