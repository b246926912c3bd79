// The runner's option text, as the IDE writes it into the command pipe.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vorel {

// The console properties, with the IDE's defaults.
struct ConsoleSettings {
  int rows = 25;
  int columns = 80;
  int fontSize = 10;
  std::string fontName = "Courier New";
  int caretWidth = 2;
  int dialogFontSize = 8;
  int tabWidth = 8;
  int heapMegabytes = 0;
  bool jre13 = false;
  bool verifyDatabase = false;
  bool logging = false;
  int logDescriptor = 0;
};

enum class InputMode { Console, File, EchoedFile };
enum class OutputMode { Console, File, FileAndConsole, Print, PrintAndConsole };

struct Applet {
  int width = 0;
  int height = 0;
  std::string text1;
  std::string text2;
  std::vector<std::string> parameters;
};

struct RunRequest {
  std::string javaVm;
  std::string classPath;
  std::string className;  // with '/' between package parts
  std::vector<std::string> arguments;
  InputMode input = InputMode::Console;
  std::string inputFile;
  OutputMode output = OutputMode::Console;
  std::string outputFile;
  std::optional<Applet> applet;
  ConsoleSettings console;
};

// One option value written so that the runner reads it back as it is. The runner turns every
// single quotation mark of a value into a double one, so a double quotation mark travels as a
// single one; a real single quotation mark cannot be expressed. Returns nothing for a value
// that cannot be passed.
std::optional<std::string> QuoteValue(const std::string& value);

// Throws std::invalid_argument naming the first program argument that the option text cannot
// carry as it is.
void CheckArguments(const std::vector<std::string>& arguments);

// The whole option text; throws std::invalid_argument naming a value that cannot be passed.
std::string BuildOptionText(const RunRequest& request);

}  // namespace vorel
