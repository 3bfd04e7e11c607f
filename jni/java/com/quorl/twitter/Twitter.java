package com.quorl.twitter;

import com.quorl.CallRecord;

/** Stand-in for the tweet sheet: present in the contract, never started by native code. */
public final class Twitter {
    private Twitter() {}

    public static void tweet(String message, String url) {
        CallRecord.add("Twitter.tweet " + message + " " + url);
    }

    public static void complete(int result) {
        nativeCallback(result);
    }

    private static native void nativeCallback(int result);
}
