// Ends the VM through System.exit with the status given as its argument.
public class Exit {
  public static void main(String[] args) {
    System.out.println("exiting");
    System.exit(Integer.parseInt(args[0]));
  }
}
