-- Live updates: every committed change of NTAX_ITEM is logged and announced, so that
-- open windows on a server re-read just the categories that changed. Statements are
-- separated by lines holding only "^" (a trigger's body has semicolons of its own).
-- Only the clerk role (NTAX_CLERK, which ntaxdb grants the right when it makes the
-- role or adds the log) and the owner read the log: it holds the codes NTAX_ITEM held,
-- and a user who may not read the table should not read them there either.
-- The log only grows; prune it now and then, while no window is open, e.g.
--   DELETE FROM NTAX_ITEM_LOG WHERE ID < (SELECT MAX(ID) FROM NTAX_ITEM_LOG) - 100000;
CREATE SEQUENCE NTAX_ITEM_LOG_SEQ
^
CREATE TABLE NTAX_ITEM_LOG (
    ID     BIGINT NOT NULL PRIMARY KEY,
    OP     CHAR(1) NOT NULL,
    OLD_NO CHAR(10),
    NEW_NO CHAR(10)
)
^
CREATE TRIGGER NTAX_ITEM_LIVE FOR NTAX_ITEM AFTER INSERT OR UPDATE OR DELETE AS
BEGIN
    INSERT INTO NTAX_ITEM_LOG (ID, OP, OLD_NO, NEW_NO) VALUES (
        NEXT VALUE FOR NTAX_ITEM_LOG_SEQ,
        CASE WHEN INSERTING THEN 'I' WHEN UPDATING THEN 'U' ELSE 'D' END,
        CASE WHEN INSERTING THEN NULL ELSE OLD.TAX_ITEM_NO END,
        CASE WHEN DELETING THEN NULL ELSE NEW.TAX_ITEM_NO END);
    POST_EVENT 'NTAX_ITEM_CHANGED';
END
^
GRANT USAGE ON SEQUENCE NTAX_ITEM_LOG_SEQ TO TRIGGER NTAX_ITEM_LIVE
^
GRANT INSERT ON NTAX_ITEM_LOG TO TRIGGER NTAX_ITEM_LIVE
