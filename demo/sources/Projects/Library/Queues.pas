unit Queues;

interface

procedure RunQueues;

implementation

procedure RunQueues;
begin
  WriteLn('Queues');
end;

end.
