/** Prints the code points of each argument in hexadecimal, one argument a line. */
public class CodePoints {
    public static void main(String[] args) {
        for (String argument : args) {
            StringBuilder line = new StringBuilder();
            argument.codePoints().forEach(c -> line.append(line.length() > 0 ? " " : "").append(Integer.toHexString(c)));
            System.out.println(line);
        }
    }
}
