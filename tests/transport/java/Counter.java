import java.io.IOException;

// Prints a rising counter until a line "stop" or the end of its standard input.
public class Counter {
  private static volatile boolean stop;

  public static void main(String[] args) throws InterruptedException {
    Thread watcher = new Thread(Counter::awaitStop);
    watcher.setDaemon(true);
    watcher.start();
    for (long tick = 0; !stop; tick++) {
      System.out.println("tick " + tick);
      System.out.flush();
      Thread.sleep(10);
    }
    System.out.println("done");
  }

  private static void awaitStop() {
    StringBuilder line = new StringBuilder();
    try {
      for (int c; (c = System.in.read()) != -1; ) {
        if (c != '\n') {
          line.append((char) c);
        } else if (line.toString().equals("stop")) {
          break;
        } else {
          line.setLength(0);
        }
      }
    } catch (IOException e) {
      // an unreadable input ends the count like its end does
    }
    stop = true;
  }
}
