#include "java_source.h"

#include <gtest/gtest.h>

namespace vorel {
namespace {

TEST(JavaSource, FindsThePackageAndTheFirstTopLevelType) {
  struct Case {
    const char* source;
    const char* package;
    const char* first;
  };
  const Case cases[] = {
      {"public class Hello {}", "", "Hello"},
      {"package demo;\nclass A {}", "demo", "A"},
      {"// header\n/* block\n comment */\n  package  com.example . app ;", "com/example/app", ""},
      {"packaged x;", "", ""},
      {"import java.util.*; package late; class B {}", "", "B"},
      // The class the launcher runs need not be named after the file, nor be public.
      {"import java.util.List;\n\nclass Helper { int x; }\npublic class Main { }", "", "Helper"},
      // Nested types, members and bodies are not top level.
      {"class Outer { static class Main { public static void main(String[] a) {} } }", "", "Outer"},
      {"enum Colour { RED { void f() { class Local {} } } }", "", "Colour"},
      {"interface Shape { double area(); }", "", "Shape"},
      {"@interface Marker {}", "", "Marker"},
      {"record Point(int x, int y) {}", "", "Point"},
      {"record Pair<A, B>(A a, B b) {}", "", "Pair"},
      // "record", "class" and "enum" elsewhere are no declarations.
      {"import static java.util.Map.entry; import a.record.Type; class R {}", "", "R"},
      {"@Ann(value = Foo.class, name = \"class X\") final class Real {}", "", "Real"},
      // Literals and comments that look like declarations.
      {"/* class InComment {} */ // class InLine\nclass Found {}", "", "Found"},
      {"@Doc(\"\"\"\n  class InTextBlock {}\n  \\\"\"\"\n  \"\"\") class AfterBlock {}", "", "AfterBlock"},
      {"@C('{') @D(\"}\") class Braces {}", "", "Braces"},
      {"sealed interface S permits T {} non-sealed class T implements S {}", "", "S"},
      // Names written in UTF-8.
      {"class Größe {}", "", "Größe"},
      // Broken texts give what there is.
      {"class", "", ""},
      {"\"never closed", "", ""},
      {"class A { char c = '\\", "", "A"},  // a backslash as the last byte of a literal
      {"/* never closed", "", ""},
      {"package a.b", "", ""},
      {"package a b; class C {}", "", "C"},
      {"package .a; class C {}", "", "C"},
      {"package a.; class C {}", "", "C"},
  };
  for (const auto& c : cases) {
    JavaSourceOutline outline = ReadOutline(c.source);
    EXPECT_EQ(outline.package, c.package) << c.source;
    EXPECT_EQ(outline.firstTopLevel, c.first) << c.source;
  }
}

}  // namespace
}  // namespace vorel
