#include "option_text.h"

#include <stdexcept>

#include "contract/ide_link.h"

namespace vorel {
namespace {

void Append(std::string& text, const std::string& token) {
  if (!text.empty()) text += ' ';
  text += token;
}

void AppendValue(std::string& text, const std::string& what, const std::string& value) {
  auto quoted = QuoteValue(value);
  if (!quoted) throw std::invalid_argument(what + " cannot contain a single quotation mark: " + value);
  Append(text, *quoted);
}

// -props tokens are read without conversion: only a space needs quotes.
std::string PropertyToken(const std::string& value) {
  if (!value.empty() && value.find(' ') == std::string::npos) return value;
  char quote = value.find('"') == std::string::npos ? '"' : '\xff';
  return quote + value + quote;
}

std::string Flag(bool value) { return value ? "T" : "F"; }

std::string PropertiesText(const ConsoleSettings& c) {
  std::string text = "-props";
  for (const std::string& token :
       {Flag(false), std::to_string(c.rows), std::to_string(c.columns), std::to_string(c.fontSize),
        PropertyToken(c.fontName), std::to_string(c.caretWidth), Flag(c.logging), std::to_string(c.logDescriptor),
        Flag(false), std::to_string(c.dialogFontSize), std::to_string(c.tabWidth), std::to_string(c.heapMegabytes),
        Flag(c.jre13), Flag(c.verifyDatabase)})
    Append(text, token);
  return text;
}

}  // namespace

std::optional<std::string> QuoteValue(const std::string& value) {
  std::string converted;
  for (char c : value) {
    if (c == '\'') return std::nullopt;
    converted += c == '"' ? '\'' : c;
  }
  bool needsQuotes = converted.empty() || converted.find(' ') != std::string::npos ||
                     converted[0] == '"' || static_cast<unsigned char>(converted[0]) == 0xFF;
  // After the conversion no '"' is left, so '"' always quotes.
  return needsQuotes ? '"' + converted + '"' : converted;
}

void CheckArguments(const std::vector<std::string>& arguments) {
  for (const auto& argument : arguments) {
    if (argument == ide::kArgumentsEnd)
      throw std::invalid_argument("the argument " + argument +
                                  " cannot be passed: the runner takes it for the end of the arguments");
    if (!QuoteValue(argument))
      throw std::invalid_argument("the argument " + argument +
                                  " cannot be passed: the runner turns a single quotation mark into a double one");
  }
}

std::string BuildOptionText(const RunRequest& r) {
  std::string text;
  Append(text, "-java");
  AppendValue(text, "the Java VM path", r.javaVm);
  Append(text, "-cp");
  AppendValue(text, "the class path", r.classPath);
  Append(text, "-class");
  AppendValue(text, "the class name", r.className);
  switch (r.input) {
    case InputMode::Console: break;
    case InputMode::File: Append(text, "-i"); AppendValue(text, "the input file", r.inputFile); break;
    case InputMode::EchoedFile: Append(text, "-ii"); AppendValue(text, "the input file", r.inputFile); break;
  }
  switch (r.output) {
    case OutputMode::Console: break;
    case OutputMode::File: Append(text, "-o"); AppendValue(text, "the output file", r.outputFile); break;
    case OutputMode::FileAndConsole: Append(text, "-oo"); AppendValue(text, "the output file", r.outputFile); break;
    case OutputMode::Print: Append(text, "-p"); break;
    case OutputMode::PrintAndConsole: Append(text, "-pp"); break;
  }
  if (r.applet) {
    Append(text, "-applet");
    AppendValue(text, "the applet text", r.applet->text1);
    AppendValue(text, "the applet text", r.applet->text2);
    Append(text, std::to_string(r.applet->width));
    Append(text, std::to_string(r.applet->height));
    std::string parameters;
    for (const auto& p : r.applet->parameters) parameters += p + "\n";
    AppendValue(text, "an applet parameter", parameters);
  }
  Append(text, PropertiesText(r.console));
  if (!r.applet) {
    CheckArguments(r.arguments);
    Append(text, "-args");
    for (const auto& argument : r.arguments) AppendValue(text, "an argument", argument);
    Append(text, ide::kArgumentsEnd);
  }
  return text;
}

}  // namespace vorel
