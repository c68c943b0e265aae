// The game's callback types for its online services and the store.

// True when the upload failed.
public delegate void ResultCallback(bool failed);

// On failure count is 0 and every column none.
public delegate void RankingCallback(bool failed, int count, int[] column1, int[] column2, string[] column3,
                                     string[] column4, string[] column5, int[] column6, string[] column7,
                                     float[] column8);

// True when the time, or the purchase, is available.
public delegate void PurchaseCallback(bool ok);
