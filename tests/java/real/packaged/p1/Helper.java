package p1;

class Helper {
    static String greet() {
        return "hello";
    }
}
