// pelund-info <plug-in file>: loads the plug-in into the simulated host and prints its About
// text and the parameters it declares.
#include <cstdio>
#include <exception>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Host.h"

namespace {

std::string Fixed(PF_Fixed value) {
  std::ostringstream out;
  out << static_cast<double>(value) / 65536.0;
  return out.str();
}

std::vector<std::string> MenuItems(const char* text) {
  std::vector<std::string> items;
  std::string item;
  std::istringstream in(text != nullptr ? text : "");
  while (std::getline(in, item, '|')) items.push_back(item);
  return items;
}

struct Row {
  std::string type, range, dephault, extra;
};

Row Describe(const PF_ParamDef& def) {
  switch (def.param_type) {
    case PF_Param_LAYER:
      return {"layer", "", "", "the host's input layer"};
    case PF_Param_FIX_SLIDER: {
      const PF_FixedSliderDef& fd = def.u.fd;
      const bool percent = (fd.display_flags & PF_ValueDisplayFlag_PERCENT) != 0;
      return {"fixed slider",
              Fixed(fd.valid_min) + " to " + Fixed(fd.valid_max) + " (slider " + Fixed(fd.slider_min) + " to " +
                  Fixed(fd.slider_max) + ")",
              Fixed(fd.dephault) + (percent ? " %" : ""), "precision " + std::to_string(fd.precision)};
    }
    case PF_Param_POPUP: {
      const std::vector<std::string> items = MenuItems(def.u.pd.u.namesptr);
      std::string list;
      for (std::size_t i = 0; i < items.size(); ++i) list += (i ? ", " : "") + std::to_string(i + 1) + " " + items[i];
      const auto item = static_cast<std::size_t>(def.u.pd.dephault);
      return {"popup", "1 to " + std::to_string(def.u.pd.num_choices),
              std::to_string(item) + (item >= 1 && item <= items.size() ? " (" + items[item - 1] + ")" : ""), list};
    }
    case PF_Param_CHECKBOX:
      return {"checkbox", "off/on", def.u.bd.dephault ? "on" : "off",
              std::string("label \"") + (def.u.bd.u.nameptr ? def.u.bd.u.nameptr : "") + "\""};
    default:
      return {"type " + std::to_string(def.param_type), "", "", ""};
  }
}

int Fail(const simhost::Host& host, const std::string& what) {
  std::cerr << "pelund-info: " << what << "\n" << host.report();
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: pelund-info <plug-in file>\n";
    return 2;
  }
  try {
    simhost::Host host(argv[1]);
    if (const PF_Err err = host.globalSetup().err) return Fail(host, "global setup failed with " + std::to_string(err));
    if (const PF_Err err = host.paramsSetup().err)
      return Fail(host, "parameter setup failed with " + std::to_string(err));
    const simhost::CommandResult about = host.about();
    std::string text = about.out.return_msg;
    for (char& c : text) {
      if (c == '\r') c = '\n';
    }
    std::cout << text << "\n\n";
    std::cout << std::left << std::setw(4) << "id" << std::setw(21) << "name" << std::setw(14) << "type"
              << std::setw(28) << "range" << std::setw(16) << "default"
              << "details\n";
    const std::vector<PF_ParamDef>& params = host.params();
    for (std::size_t i = 0; i < params.size(); ++i) {
      const Row row = Describe(params[i]);
      std::cout << std::setw(4) << (i == 0 ? std::string("0") : std::to_string(params[i].uu.id)) << std::setw(21)
                << (i == 0 ? std::string("(input)") : "\"" + std::string(params[i].name) + "\"") << std::setw(14)
                << row.type << std::setw(28) << row.range << std::setw(16) << row.dephault << row.extra << "\n";
    }
    if (const PF_Err err = host.globalSetdown().err)
      return Fail(host, "global setdown failed with " + std::to_string(err));
    host.finish();
    if (!host.hostErrors().empty() || !host.leaks().empty()) return Fail(host, "the plug-in misused the host");
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "pelund-info: " << error.what() << "\n";
    return 1;
  }
}
