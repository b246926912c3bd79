package p2;

public class Util {
    public static String shout(String text) {
        return text.toUpperCase() + "!";
    }
}
