unit Streams;

interface

procedure RunStreams;

implementation

procedure RunStreams;
begin
  WriteLn('Streams');
end;

end.
