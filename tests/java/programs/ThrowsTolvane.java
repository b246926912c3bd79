/** Main throws an exception of a class named Tolvane: its text begins "Tolvane: ". */
public class ThrowsTolvane {
    public static void main(String[] args) {
        throw new Tolvane("thrown by main");
    }
}

class Tolvane extends RuntimeException {
    Tolvane(String message) {
        super(message);
    }
}
