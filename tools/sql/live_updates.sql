-- Live updates: every committed change of NTAX_ITEM is logged and announced, so that
-- open windows on a server re-read just the categories that changed. Statements are
-- separated by lines holding only "^" (a trigger's body has semicolons of its own).
-- Only the clerk role (NTAX_CLERK, which ntaxdb grants the right when it makes the
-- role or adds the log) and the owner read the log: it holds the codes NTAX_ITEM held,
-- and a user who may not read the table should not read them there either.
-- The log looks after itself: at every hundredth entry the trigger drops the entries
-- older than a day, and moves NTAX_ITEM_LOG_PRUNED to the highest id it dropped. A
-- window whose last entry read is below that reads the whole table again.
CREATE SEQUENCE NTAX_ITEM_LOG_SEQ
^
CREATE SEQUENCE NTAX_ITEM_LOG_PRUNED
^
CREATE TABLE NTAX_ITEM_LOG (
    ID     BIGINT NOT NULL PRIMARY KEY,
    OP     CHAR(1) NOT NULL,
    OLD_NO CHAR(10),
    NEW_NO CHAR(10),
    CHANGED_AT TIMESTAMP DEFAULT CURRENT_TIMESTAMP NOT NULL
)
^
CREATE OR ALTER TRIGGER NTAX_ITEM_LIVE FOR NTAX_ITEM AFTER INSERT OR UPDATE OR DELETE AS
    DECLARE NEW_ID BIGINT;
    DECLARE PRUNED BIGINT;
BEGIN
    NEW_ID = NEXT VALUE FOR NTAX_ITEM_LOG_SEQ;
    INSERT INTO NTAX_ITEM_LOG (ID, OP, OLD_NO, NEW_NO) VALUES (
        :NEW_ID,
        CASE WHEN INSERTING THEN 'I' WHEN UPDATING THEN 'U' ELSE 'D' END,
        CASE WHEN INSERTING THEN NULL ELSE OLD.TAX_ITEM_NO END,
        CASE WHEN DELETING THEN NULL ELSE NEW.TAX_ITEM_NO END);
    POST_EVENT 'NTAX_ITEM_CHANGED';
    IF (MOD(NEW_ID, 100) = 0) THEN
    BEGIN
        SELECT MAX(ID) FROM NTAX_ITEM_LOG WHERE CHANGED_AT < CURRENT_TIMESTAMP - 1 INTO PRUNED;
        IF (PRUNED IS NOT NULL) THEN
        BEGIN
            -- First the mark (a sequence: it moves at once, whatever becomes of this
            -- transaction): a window reading meanwhile reads everything rather than
            -- miss what goes.
            IF (PRUNED > GEN_ID(NTAX_ITEM_LOG_PRUNED, 0)) THEN
                PRUNED = GEN_ID(NTAX_ITEM_LOG_PRUNED, PRUNED - GEN_ID(NTAX_ITEM_LOG_PRUNED, 0));
            DELETE FROM NTAX_ITEM_LOG WHERE ID <= :PRUNED;
        END
        -- Another clerk's save prunes at the same moment: theirs does it. The save
        -- itself never fails for the pruning.
        WHEN ANY DO
        BEGIN
        END
    END
END
^
GRANT USAGE ON SEQUENCE NTAX_ITEM_LOG_SEQ TO TRIGGER NTAX_ITEM_LIVE
^
GRANT USAGE ON SEQUENCE NTAX_ITEM_LOG_PRUNED TO TRIGGER NTAX_ITEM_LIVE
^
GRANT SELECT, INSERT, DELETE ON NTAX_ITEM_LOG TO TRIGGER NTAX_ITEM_LIVE
