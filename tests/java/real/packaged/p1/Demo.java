package p1;

import p2.Util;

public class Demo {
    public static void main(String[] args) {
        System.out.println(Helper.greet() + " " + Util.shout("from a package"));
    }
}
