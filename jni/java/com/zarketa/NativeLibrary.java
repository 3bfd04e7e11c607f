package com.zarketa;

/** Stand-in for the app's start-up: loads the game's native library by name, as the activity does. */
public final class NativeLibrary {
    private NativeLibrary() {}

    public static void load() {
        System.loadLibrary("zarketa");
    }
}
